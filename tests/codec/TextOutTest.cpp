// The byte-level encodings of descriptions: UTF-8 validity, JSON strings,
// XML text and attributes, base64.
#include "codec/detail/TextOut.h"
#include "codec/detail/Base64.h"
#include "codec/detail/Utf8.h"

#include <gtest/gtest.h>

#include <sstream>

using runjournal::TextOut;

namespace {

// Compares the exact bytes TextOut writes for JSON, XML, base64 and numbers with literal results.
// Written lends a TextOut on a string stream to a callback and flushes it before the stream's text
// is taken, so the comparison covers everything the callback wrote. A callback can also pass
// results out through captured locals, as the JSON test does. UTF-8 validity and base64 decoding
// are plain functions and are called directly. The last test makes its own stream, because it
// needs one that has already failed.
template <typename Write> std::string Written(Write write) {
    std::ostringstream stream;
    {
        TextOut out(stream);
        write(out);
        out.Flush();
    }
    return stream.str();
}

} // namespace

TEST(Utf8, ValidityOfEachKindOfSequence) {
    // The range allowed for the second byte depends on the lead byte, so the limits come in pairs:
    // e0 a0 is valid and e0 9f overlong, ed 9f valid and ed a0 a surrogate, f4 8f valid and f4 90
    // too high.
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"ascii", true},
        {std::string("nul\0byte", 8), true},
        {"\xc2\x80", true},          // U+0080, the first two-byte form
        {"\xdf\xbf", true},          // U+07FF
        {"\xe0\xa0\x80", true},      // U+0800
        {"\xed\x9f\xbf", true},      // U+D7FF, just below the surrogates
        {"\xee\x80\x80", true},      // U+E000, just above them
        {"\xef\xbf\xbf", true},      // U+FFFF
        {"\xf0\x90\x80\x80", true},  // U+10000
        {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF
        {"\x80", false},             // a stray continuation byte
        {"\xc0\x80", false},         // an overlong NUL
        {"\xc1\xbf", false},         // overlong
        {"\xe0\x9f\xbf", false},     // overlong three-byte form
        {"\xed\xa0\x80", false},     // a surrogate
        {"\xf0\x8f\xbf\xbf", false}, // overlong four-byte form
        {"\xf4\x90\x80\x80", false}, // above U+10FFFF
        {"\xf5\x80\x80\x80", false}, // no such lead byte
        {"\xe6\x97", false},         // cut off
        {"\xe6\x97x", false},        // interrupted
        {"\xff", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(c.valid, runjournal::IsValidUtf8(c.bytes.data(), c.bytes.size()));
    }
}

// JSON demands escapes only for quotes, backslashes and bytes below 0x20, so DEL and the slash
// pass unchanged. Each invalid byte becomes its own U+FFFD: the three bytes of a surrogate give
// three of them.
TEST(TextOut, JsonStringsEscapeControlsAndReplaceInvalidBytes) {
    const struct {
        std::string bytes, json;
        // What JsonText returns: false as soon as a byte was replaced, since the original can then
        // no longer be read back from the JSON. Escapes alone keep it true.
        bool lossless;
    } cases[] = {
        {"plain text", "plain text", true},
        {"\"quoted\" \\ /", "\\\"quoted\\\" \\\\ /", true},
        {"\b\f\n\r\t", "\\b\\f\\n\\r\\t", true},
        {std::string("\0\x01\x1f\x7f", 4), "\\u0000\\u0001\\u001f\x7f", true},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80", true},
        {"a\xffz", "a\xef\xbf\xbdz", false},
        {"\xe6\x97", "\xef\xbf\xbd\xef\xbf\xbd", false}, // each byte of a cut-off sequence
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // Starts as false so that the rows expecting true prove the callback set it.
        bool lossless = false;
        EXPECT_EQ(c.json, Written([&](TextOut& out) {
                      lossless = out.JsonText(c.bytes.data(), c.bytes.size());
                  }));
        EXPECT_EQ(c.lossless, lossless);
    }
}

// Text and attribute differ only in tab and newline, which an XML parser would turn into spaces
// inside an attribute. A bare carriage return would be read as a newline in either place, so both
// write it as a reference. Most controls, U+FFFE and U+FFFF may not appear in XML 1.0 even as
// references; they become \xNN, and real backslashes are doubled to keep the two apart.
TEST(TextOut, XmlTextKeepsEveryDocumentWellFormed) {
    const struct {
        std::string bytes, text, attribute;
    } cases[] = {
        {"a < b & c > d", "a &lt; b &amp; c &gt; d", "a &lt; b &amp; c &gt; d"},
        {"say \"hi\" 'there'", "say &quot;hi&quot; 'there'", "say &quot;hi&quot; 'there'"},
        {"tab\tline\nreturn\r", "tab\tline\nreturn&#13;", "tab&#9;line&#10;return&#13;"},
        {std::string("\0\x01\x7f", 3), "\\x00\\x01\\x7f", "\\x00\\x01\\x7f"},
        {"back\\slash \\x41", "back\\\\slash \\\\x41", "back\\\\slash \\\\x41"},
        {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"bad \xff\xe6\x97", "bad \\xff\\xe6\\x97", "bad \\xff\\xe6\\x97"},
        {"\xef\xbf\xbe\xef\xbf\xbf", "\\xef\\xbf\\xbe\\xef\\xbf\\xbf",
         "\\xef\\xbf\\xbe\\xef\\xbf\\xbf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // The last argument chooses the form: false for element text, true for an attribute value.
        EXPECT_EQ(c.text, Written([&](TextOut& out) {
                      out.XmlText(c.bytes.data(), c.bytes.size(), false);
                  }));
        EXPECT_EQ(c.attribute, Written([&](TextOut& out) {
                      out.XmlText(c.bytes.data(), c.bytes.size(), true);
                  }));
    }
}

TEST(TextOut, Base64RoundTripsEveryByte) {
    // The rows cover each remainder of the length by three, hence two, one or no padding signs.
    // The bytes 00 ff 80 split into the groups 0, 15, 62 and 0, which gives "AP+A".
    const struct {
        std::string bytes, base64;
    } cases[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\0\xff\x80", 3), "AP+A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base64);
        EXPECT_EQ(c.base64,
                  Written([&](TextOut& out) { out.Base64(c.bytes.data(), c.bytes.size()); }));
        std::string decoded;
        ASSERT_TRUE(runjournal::DecodeBase64(c.base64.data(), c.base64.size(), decoded));
        EXPECT_EQ(c.bytes, decoded);
    }
    std::string all;
    // The counter is an int because an eight-bit one could never reach 256. 256 bytes are 85
    // groups of three and one byte over, so the padded end is covered too.
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string encoded = Written([&](TextOut& out) { out.Base64(all.data(), all.size()); });
    std::string decoded;
    ASSERT_TRUE(runjournal::DecodeBase64(encoded.data(), encoded.size(), decoded));
    EXPECT_EQ(all, decoded);
    // In turn: a character after padding, a lone character with only six bits, a character outside
    // the alphabet, and a NUL inside, which needs the explicit length to be there at all.
    for (const std::string& bad :
         {std::string("Zg=a"), std::string("Z"), std::string("Zm9v!"), std::string("Zm\0v", 4)})
        EXPECT_FALSE(runjournal::DecodeBase64(bad.data(), bad.size(), decoded)) << bad;
}

TEST(TextOut, NumbersAndFixedPoint) {
    EXPECT_EQ("-9223372036854775808 0 18446744073709551615", Written([](TextOut& out) {
                  // INT64_MIN has no positive counterpart in 64 bits, so writing it by negating it
                  // first would overflow.
                  out.Int(INT64_MIN);
                  out.Put(' ');
                  out.Int(0);
                  out.Put(' ');
                  out.UInt(UINT64_MAX);
              }));
    // Fixed takes a whole number and how many of its digits stand after the point. 12500 with 3
    // keeps its trailing zeros as 12.500, 1 with 3 is padded to 0.001, and 0 digits leave out the
    // point.
    EXPECT_EQ("12.500 0.001 -1.000000001 7", Written([](TextOut& out) {
                  out.Fixed(12500, 3);
                  out.Put(' ');
                  out.Fixed(1, 3);
                  out.Put(' ');
                  out.Fixed(-1000000001, 9);
                  out.Put(' ');
                  out.Fixed(7, 0);
              }));
}

TEST(TextOut, AFailedStreamIsReported) {
    std::ostringstream stream;
    stream.setstate(std::ios_base::badbit);
    TextOut out(stream);
    // Stands outside EXPECT_THROW: writing to the failed stream must not throw yet, as the error
    // is due at Flush.
    out.Literal("anything");
    EXPECT_THROW(out.Flush(), std::ios_base::failure);
}
