// The codec's byte-level pieces that TextOutTest does not reach through the
// writer: printable bytes, varints and cutting UTF-8.
#include "codec/detail/Printable.h"
#include "codec/detail/Utf8.h"
#include "codec/detail/Varint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

// Checks the codec's small byte helpers against tables of literal bytes, with the expected results
// written out rather than computed. The varint tests pair writer and reader, and also pin exact
// bytes, since a round trip alone would pass if both sides changed together. The text varint works
// on Wide, a low 64-bit word and a high word, because the zigzagged difference of two signed
// 64-bit values can need 65 bits. The tests share no state, and the bytes of a failing row are
// printed in escaped form where they may not be readable.
TEST(Printable, ControlsAndInvalidBytesBecomeVisibleEscapes) {
    const struct {
        // Rows with a NUL inside give their length, or the string would end at the NUL. A literal
        // is split after a hex escape where the next letter would be taken for another hex digit,
        // as with \xae before "def".
        std::string text;
        std::string printed;
    } cases[] = {
        {"plain text", "plain text"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"}, // UTF-8 kept
        {"a\\b", "a\\\\b"},                                               // escapes stay apart
        {"tab\tline\nesc\x1b"
         "[31m",
         "tab\\x09line\\x0aesc\\x1b[31m"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
        {"c1\xc2\x85", "c1\\u0085"}, // NEL, a C1 control
        {"\xc2\xa0", "\xc2\xa0"},    // U+00A0, just above C1
        {"abc\xe2\x80\xae"
         "def",
         "abc\\u202e"
         "def"},                                                       // right-to-left override
        {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069"},              // isolates
        {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"}, // marks
        {"\xe2\x80\xa9", "\xe2\x80\xa9"},                              // not a bidi control
        {"caf\xe9", "caf\\xe9"},                                       // Latin-1
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                           // a surrogate
        {"\xe2\x80", "\\xe2\\x80"},                                    // cut short
    };
    for (const auto& c : cases) {
        // The prefix shows that AppendPrintable adds to what the string holds; an assignment would
        // lose it.
        std::string out = "> ";
        runjournal::AppendPrintable(out, c.text.data(), c.text.size());
        EXPECT_EQ(out, "> " + c.printed) << testing::PrintToString(c.text);
    }
}

TEST(Varint, RoundTripsAtEveryLengthAndZigzagsSignedValues) {
    // Values on both sides of a length step: 127 fills one group of seven bits and 128 needs a
    // second, 16383 fills two and 16384 needs a third.
    const std::uint64_t values[] = {0,
                                    1,
                                    127,
                                    128,
                                    300,
                                    16383,
                                    16384,
                                    0xFFFFFFFFull,
                                    std::numeric_limits<std::uint64_t>::max()};
    for (const std::uint64_t value : values) {
        std::string bytes;
        runjournal::AppendVarint(bytes, value);
        // GetVarint moves this pointer past what it read, so after a good read it must stand
        // exactly at the end.
        const char* at = bytes.data();
        std::uint64_t read = 0;
        ASSERT_TRUE(runjournal::GetVarint(at, bytes.data() + bytes.size(), read)) << value;
        EXPECT_EQ(read, value);
        EXPECT_EQ(at, bytes.data() + bytes.size());
        // The largest value is the tight case: 64 bits make nine full groups of seven and a tenth
        // with one bit.
        EXPECT_LE(bytes.size(), runjournal::kMaxVarint);
    }
    // 300 is 2 * 128 + 44: the low group goes first as 44 with the continuation bit, 0xac, then 2.
    EXPECT_EQ(std::string("\xac\x02"), [] {
        std::string bytes;
        runjournal::AppendVarint(bytes, 300);
        return bytes;
    }());
    const std::int64_t signedValues[] = {0,
                                         -1,
                                         1,
                                         -2,
                                         std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max()};
    // Zigzag maps n to 2n, and a negative n to -2n - 1, so small magnitudes stay short: -2 gives
    // 3. The extremes fill the unsigned range without overflow.
    const std::uint64_t zigzagged[] = {0,
                                       1,
                                       2,
                                       3,
                                       std::numeric_limits<std::uint64_t>::max(),
                                       std::numeric_limits<std::uint64_t>::max() - 1};
    // Six is the length of both arrays, which are read in step; a new pair needs the bound raised.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(runjournal::ZigZag(signedValues[i]), zigzagged[i]);
        EXPECT_EQ(runjournal::UnZigZag(zigzagged[i]), signedValues[i]);
    }
}

TEST(Varint, ACutOffOrOversizedVarintIsRejected) {
    // Nine bytes carry 63 bits, so a tenth may add only bit 63. A tenth byte of 2 would set bit
    // 64, and one with the continuation bit asks for an eleventh.
    const std::string bad[] = {
        "",                                             // nothing
        "\x80",                                         // continues past the end
        "\xff\xff",                                     // the same
        "\xff\xff\xff\xff\xff\xff\xff\xff\xff\x02",     // 65 bits
        "\xff\xff\xff\xff\xff\xff\xff\xff\xff\x81\x00", // longer than 10 bytes
    };
    for (const std::string& bytes : bad) {
        const char* at = bytes.data();
        std::uint64_t value = 0;
        EXPECT_FALSE(runjournal::GetVarint(at, bytes.data() + bytes.size(), value))
            << testing::PrintToString(bytes);
    }
}

TEST(Utf8, CutKeepsWholeCharactersOfValidText) {
    const struct {
        std::string text;
        // Counted in bytes, not characters. Two four-byte characters under a limit of 7 leave just
        // the first, four bytes long.
        std::size_t limit;
        std::string cut;
    } cases[] = {
        {"short", 10, "short"},
        {"exactly", 7, "exactly"},
        {"abcdef", 3, "abc"},
        {"ab\xc3\xa9", 3, "ab"}, // é would be cut in half
        {"\xf0\x9f\x98\x80\xf0\x9f\x98\x80", 7, "\xf0\x9f\x98\x80"},
        {"ab\xff"
         "cdef",
         4,
         "ab\xff"
         "c"}, // not UTF-8: cut byte-wise
    };
    for (const auto& c : cases)
        EXPECT_EQ(runjournal::CutUtf8(c.text, c.limit), c.cut) << testing::PrintToString(c.text);
}

// Each character carries five bits, low group first, as 63 plus the group, plus 32 if more follow.
// So 31 is 94, '^', and 32 becomes 95, '_', then 64, '@'. Thirteen groups hold exactly 65 bits.
TEST(TextVarint, FiveBitGroupsAndDifferencesOfAny64BitValues) {
    const auto text = [](runjournal::Wide value) {
        std::string out;
        runjournal::AppendTextVarint(out, value);
        return out;
    };
    EXPECT_EQ(text({0, 0}), "?");
    EXPECT_EQ(text({31, 0}), "^");
    EXPECT_EQ(text({32, 0}), "_@"); // group 0 with more to come, then group 1
    EXPECT_EQ(text({~std::uint64_t(0), 1}), std::string(12, '~') + "^"); // 65 ones
    EXPECT_EQ(text({0, 1}), std::string(12, '_') + "O"); // bit 64 alone: 16 in the 13th group

    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The high word is bit 64 of the zigzagged difference a - b: 2^65 - 2 is 2^64 plus 2^64 - 2,
    // hence high 1 and low all ones less one.
    const struct {
        std::int64_t a, b;
        std::uint64_t low;
        std::uint32_t high;
    } cases[] = {
        {0, 0, 0, 0},
        {5, 7, 3, 0},                         // -2
        {7, 5, 4, 0},                         // 2
        {max, min, ~std::uint64_t(0) - 1, 1}, // 2^64 - 1: zigzag 2^65 - 2
        {min, max, ~std::uint64_t(0) - 2, 1}, // -(2^64 - 1): zigzag 2^65 - 3
        {min, 0, ~std::uint64_t(0), 0},       // -2^63: zigzag 2^64 - 1
        {max, 0, ~std::uint64_t(0) - 1, 0},
    };
    for (const auto& c : cases) {
        const runjournal::Wide z = runjournal::ZigZagDifference(c.a, c.b);
        EXPECT_EQ(z.low, c.low) << c.a << " - " << c.b;
        EXPECT_EQ(z.high, c.high) << c.a << " - " << c.b;
    }
    // Adding one to a full low word must wrap it to 0 and carry into the high word.
    const runjournal::Wide carried = runjournal::Incremented({~std::uint64_t(0), 0});
    EXPECT_EQ(carried.low, 0u);
    EXPECT_EQ(carried.high, 1u);
}
