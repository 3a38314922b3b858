// The pieces the rj command builds its output from: the tree order, the text
// form line of one item, and the JSON strings the viewer embeds.
#include "tools/rj/Lines.h"
#include "tools/rj/Times.h"
#include "tools/rj/TreeOrder.h"
#include "tools/rj/ViewerData.h"

#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the building blocks of rj's output by calling them directly, without starting the tool.
// For the tree, one report is rendered twice: TextFormLines splits the library's own text form,
// TreeOrderLines joins TreeOrder with TextFormLine, and the two lists must be equal. For the
// viewer, EncodeViewerRows packs item times into a chunk and ChunkReader unpacks them again. The
// remaining tests are mostly tables of inputs and exact results for JSON strings, durations,
// times, escaping and column widths. The local time test changes the TZ variable of the whole
// process and removes it at its end.
std::vector<std::string> TextFormLines(const RunJournal& report) {
    CString text;
    report.GetItem(-1).GetTextForm(text, LogItem::INFO, 0);
    std::vector<std::string> lines;
    // The length is passed explicitly, so a NUL byte inside a description does not cut the text
    // short.
    std::istringstream in(
        std::string(text.GetString(), static_cast<std::size_t>(text.GetLength())));
    // A line break at the very end yields no extra empty line, so the result has one entry for
    // each printed line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The tree order's rows rendered line by line: the text form, if both are right.
std::vector<std::string> TreeOrderLines(const RunJournal& report) {
    std::vector<std::string> lines;
    // The root comes as index -1, which GetItem accepts like any other index.
    for (const TreeRow& row : TreeOrder(report))
        lines.push_back(TextFormLine(report.GetItem(row.idx), row.depth));
    return lines;
}

TEST(TextFormLine, EveryTypeStatusAndSavedStateAsTheTextFormPrintsThem) {
    RunJournal report("Root of all");
    // These numbers are cast to the enum types unchecked, so both renderers must also agree on
    // values such as -1 and 99. With the four statuses this makes 16 x 4 = 64 items.
    const std::int32_t values[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 99};
    for (const std::int32_t type : values) {
        for (const std::int32_t status : {0, 1, 2, 7}) {
            LogItem& item =
                report.AddItem(-1, "d", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
            item.SetType(static_cast<LogItem::Type>(type));
            item.SetStatus(static_cast<LogItem::Status>(status));
            // Spreads the four values 0 to 3 over the types: type -1 gives 1, type 0 gives 2, type
            // 2 gives 0. Adding 2 keeps the left side positive; -1 % 4 would be -1 in C++.
            item.SetSaved(static_cast<LogItem::Saved>((type + 2) % 4));
        }
    }
    report.AddItem(-1, "", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    // The length 8 counts the NUL in the middle; without it the string would end after "cut".
    report.AddItem(-1, std::string("cut\0here", 8), LogItem::FILE, LogItem::INFO, LogItem::SAVED);
    // The root is rendered as well, so it gets a saved state of its own.
    report.GetItem(-1).SetSaved(LogItem::NOT_SAVED);
    EXPECT_EQ(TreeOrderLines(report), TextFormLines(report));
}

TEST(TreeOrder, SubItemsByIndexWhateverTheOrderOfAdding) {
    RunJournal report("Night batch");
    // The first argument is the index of the parent, with -1 for the root; the number at the end
    // of each line is the index the new item gets.
    report.AddItem(-1, "Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);   // 0
    report.AddItem(0, "shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::SAVED);    // 1
    report.AddItem(-1, "Blouse", LogItem::MODEL, LogItem::INFO, LogItem::NOT_SAVED); // 2
    report.AddItem(1, "Seam", LogItem::MESSAGE, LogItem::WARNING, LogItem::NONE);    // 3
    report.AddItem(0, "2 read", LogItem::MESSAGE, LogItem::INFO, LogItem::NONE);     // 4
    report.AddItem(2, "NT-3", LogItem::NOTCH_TABLE, LogItem::INFO, LogItem::NONE);   // 5
    report.AddItem(1, "later", LogItem::MESSAGE, LogItem::INFO, LogItem::NONE);      // 6
    const std::vector<TreeRow> rows = TreeOrder(report);
    std::vector<std::pair<int, int>> got;
    for (const TreeRow& row : rows)
        got.emplace_back(row.idx, row.depth);
    // Pairs of index and depth, parents before their sub-items. Item 6 was added last but belongs
    // to item 1, so it follows its sibling 3 and comes before item 4.
    const std::vector<std::pair<int, int>> expected{{-1, 0}, {0, 1}, {1, 2}, {3, 3},
                                                    {6, 3},  {4, 2}, {2, 1}, {5, 2}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(TreeOrderLines(report), TextFormLines(report));
}

TEST(TreeOrder, AChainAMillionLevelsDeepNeedsNoCallStack) {
    RunJournal report("deep");
    const int levels = RJ_TEST_CHAIN_DEPTH; // fewer under the sanitizers
    // Each item becomes the parent of the next. The first one gets parent -1, the root.
    for (int i = 0; i < levels; ++i)
        report.AddItem(i - 1, "x", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    const std::vector<TreeRow> rows = TreeOrder(report);
    // One row more than there are items, for the root. The test stops on a mismatch, because
    // back() on an empty vector is undefined.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(levels) + 1);
    EXPECT_EQ(rows.back().idx, levels - 1);
    // The root has depth 0 and item i has depth i + 1, so the last item, levels - 1, has depth
    // `levels`.
    EXPECT_EQ(rows.back().depth, levels);
}

TEST(ViewerJson, TextStaysTextInsideAScriptElement) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {"two\nlines\ttab\x01", "\"two\\nlines\\u0009tab\\u0001\""},
        {"</script><!--", "\"\\u003c/script\\u003e\\u003c!--\""},
        {"a & b", "\"a \\u0026 b\""},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""}, // UTF-8 kept
        // Not UTF-8: U+FFFD for each byte that starts no well-formed sequence.
        {"caf\xe9", "\"caf\\ufffd\""},
        {"\xc0\x80", "\"\\ufffd\\ufffd\""},            // overlong
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""}, // a surrogate
        {"\xe2\x82", "\"\\ufffd\\ufffd\""},            // cut short
        {"\xe2\x80\xa8|\xe2\x80\xa9", "\"\\u2028|\\u2029\""},
    };
    for (const auto& c : cases) {
        std::string out;
        const bool valid = AppendJsonString(out, c.text.data(), c.text.size());
        EXPECT_EQ(out, c.json) << c.text;
        // The return value says whether the input was well-formed UTF-8. The table has no column
        // for it: a row counts as malformed when its expected text contains a replacement
        // character.
        EXPECT_EQ(valid, c.json.find("ufffd") == std::string::npos) << c.text;
        // Without a raw "<" no text can close the script element early or open a comment in it.
        EXPECT_EQ(out.find('<'), std::string::npos);
    }
}

// Reads the numbers of a chunk's rows back (see ViewerData.h).
struct ChunkReader {
    // Only a reference, so the string must outlive the reader.
    const std::string& chunk;
    // Position of the next character to read; each number read moves it on.
    std::size_t at;
    // Reads one number of variable length, lowest digits first. Each character less 63 gives six
    // bits: five bits of value, and 32 when more characters follow. For 40 the characters are "g"
    // (103 - 63 = 40, so 8 and more to come) and "@" (64 - 63 = 1), giving 8 + 1 x 32.
    unsigned __int128 Number() {
        unsigned __int128 value = 0;
        for (int shift = 0;; shift += 5) {
            // at() throws past the end, so a chunk that is cut short fails the test instead of
            // reading foreign memory.
            const unsigned c = static_cast<unsigned char>(chunk.at(at++)) - 63;
            // Widened before the shift; otherwise bits beyond the width of `unsigned` would be
            // lost.
            value |= static_cast<unsigned __int128>(c & 31) << shift;
            if (!(c & 32))
                return value;
        }
    }
    // Undoes the folding of signed into unsigned numbers, where 0, 1, 2, 3 stand for 0, -1, 1, -2.
    // For 3 the low bit is set, so the result is -(3 >> 1) - 1 = -2.
    __int128 Signed() {
        const unsigned __int128 u = Number();
        return (u & 1) ? -static_cast<__int128>(u >> 1) - 1 : static_cast<__int128>(u >> 1);
    }
};

TEST(ViewerRows, TimesAtTheEndsOfTheRangeComeBackExactly) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Includes ends before their begins, and -1 as the end of an item that has none. The distance
    // from kMin to kMax does not fit in 64 signed bits, hence the 128-bit arithmetic in this test.
    const ItemTimes times[] = {{kMax, kMax}, {kMin, kMax}, {kMax, kMin}, {0, -1},
                               {kMin, kMin}, {-1500, 42},  {kMax, -1}};
    RunJournal report("extremes");
    for (const ItemTimes& t : times) {
        report.AddItem(-1, "item", LogItem::FILE, LogItem::INFO, LogItem::NONE);
        // Sets the times directly on the item just added, whose index is the count less one.
        LogItemAccess::SetTimes(report, report.GetItemCount() - 1, t);
    }
    const ItemTimes root{-1500, -1};
    ViewerTexts texts(8);
    const ViewerRows rows = EncodeViewerRows(report, texts, "report", kMax, root);
    ASSERT_EQ(rows.count, std::size(times) + 1);
    ASSERT_EQ(rows.chunks.size(), 1u);
    const std::string& chunk = rows.chunks[0];
    EXPECT_EQ(chunk.find('<'), std::string::npos);
    // The rows start after the chunk's first line, which is skipped.
    ChunkReader in{chunk, chunk.find('\n') + 1};
    // The same start value that EncodeViewerRows was given: the first row's step counts from it,
    // and each later step from the row before.
    __int128 begin = kMax;
    for (std::size_t r = 0; r < rows.count; ++r) {
        // Row 0 is the root. The items are all its direct sub-items, so they follow in the order
        // of adding.
        const ItemTimes want = r == 0 ? root : times[r - 1];
        // These values are not checked, but they must be read in this order, because only reading
        // a number shows where the next one begins.
        in.Number(); // depth step
        in.Number(); // type, status, saved
        in.Number(); // text
        in.Signed(); // errors
        in.Signed(); // warnings
        in.Signed(); // index step
        begin += in.Signed();
        EXPECT_TRUE(begin == want.begin_ns) << "row " << r;
        // 0 means that there is no end; otherwise it is the folded span plus 1. For begin -1500
        // and end 42 the span is 1542, folded 3084, stored as 3085.
        const unsigned __int128 duration = in.Number();
        if (want.end_ns == -1) {
            EXPECT_TRUE(duration == 0) << "row " << r;
        } else {
            const unsigned __int128 u = duration - 1;
            const __int128 span =
                (u & 1) ? -static_cast<__int128>(u >> 1) - 1 : static_cast<__int128>(u >> 1);
            EXPECT_TRUE(begin + span == want.end_ns) << "row " << r;
        }
    }
    // Nothing may be left over after the last row, so the encoder writes no extra fields.
    EXPECT_EQ(in.at, chunk.size());
}

TEST(FormatDuration, UnitsFollowTheSize) {
    // Below a minute the value has one unit and at most three significant digits, without trailing
    // zeros: 2345678 ns gives 2.35 ms. From a minute on there are two whole units, so 3720 s gives
    // 1 h 2 min.
    const struct {
        std::int64_t ns;
        const char* text;
    } cases[] = {{0, "0 ns"},
                 {999, "999 ns"},
                 {1500, "1.5 \xc2\xb5s"},
                 {2345678, "2.35 ms"},
                 {1500000000, "1.5 s"},
                 {125000000000, "2 min 5 s"},
                 {3720000000000, "1 h 2 min"},
                 {-2000, "-2 \xc2\xb5s"},
                 {-125000000000, "-2 min 5 s"},
                 // The extremes: no negation or division may overflow.
                 {INT64_MAX, "2562047 h 47 min"},
                 {INT64_MIN, "-2562047 h 47 min"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatDuration(c.ns), c.text) << c.ns;
}

TEST(FormatTime, UtcWithAZoneAndAnyTimeAtAll) {
    // Digits beyond microseconds are cut off, not rounded: a fraction of 123456789 ns prints as
    // .123456. For -1500 the exact fraction is .9999985, which prints as .999998.
    const struct {
        std::int64_t ns;
        const char* text;
    } cases[] = {
        {0, "1970-01-01 00:00:00.000000Z"},
        {1766075652123456789, "2025-12-18 16:34:12.123456Z"},
        // Before the epoch the fraction counts forward from the second before.
        {-1500, "1969-12-31 23:59:59.999998Z"},
        {-1000000000, "1969-12-31 23:59:59.000000Z"},
        {951782400000000000, "2000-02-29 00:00:00.000000Z"},
        // No calendar function limits the range.
        {INT64_MAX, "2262-04-11 23:47:16.854775Z"},
        {INT64_MIN, "1677-09-21 00:12:43.145224Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTime(c.ns, TimeZone::UTC), c.text) << c.ns;
}

TEST(FormatTime, LocalTimeSaysItsOffset) {
    setenv("TZ", "UTC-05:30", 1); // 5 h 30 min east of UTC, as POSIX spells it
    // Makes the C library take over the changed TZ; it is repeated after each change.
    tzset();
    EXPECT_EQ(FormatTime(0, TimeZone::LOCAL), "1970-01-01 05:30:00.000000+05:30");
    // In POSIX spelling a plus means west of UTC, so the printed offset is -03:00 and time 0 falls
    // on the evening before.
    setenv("TZ", "UTC+03", 1);
    tzset();
    EXPECT_EQ(FormatTime(0, TimeZone::LOCAL), "1969-12-31 21:00:00.000000-03:00");
    std::int64_t ns = 0;
    ASSERT_TRUE(ParseTime("1970-01-01 00:00", TimeZone::LOCAL, 0, ns));
    // Midnight in a zone three hours behind UTC is 03:00 UTC, which shows that parsing applies the
    // same offset as printing.
    EXPECT_EQ(ns, 3 * 3600 * 1000000000LL);
    unsetenv("TZ");
    tzset();
}

TEST(ParseTime, TimesAndDurationsBeforeNow) {
    const std::int64_t now = 1766075652000000000; // 2025-12-18 16:34:12Z
    const std::int64_t s = 1000000000;
    // Expected times are given relative to `now`. The plain date means midnight, so 16:34:12 is
    // taken off, and 17:34:12+01:00 is the same moment as `now`. In rows with `ok` false the last
    // number is only a filler.
    const struct {
        const char* text;
        bool ok;
        std::int64_t ns;
    } cases[] = {
        {"now", true, now},
        {"-10m", true, now - 600 * s},
        {"-2h", true, now - 7200 * s},
        {"-1d", true, now - 86400 * s},
        {"-30s", true, now - 30 * s},
        {"-500ms", true, now - s / 2},
        {"-1.5min", true, now - 90 * s},
        {"2025-12-18", true, now - (16 * 3600 + 34 * 60 + 12) * s},
        {"2025-12-18 16:34", true, now - 12 * s},
        {"2025-12-18T16:34:12.25", true, now + s / 4},
        {"2025-12-18 16:34:12Z", true, now},
        {"2025-12-18 17:34:12+01:00", true, now},
        {"2025-12-18 16:04:12-00:30", true, now},
        // Past what nanoseconds since 1970 hold: the ends of the range.
        {"2999-01-01", true, INT64_MAX},
        {"1000-01-01", true, INT64_MIN},
        {"-10", false, 0},
        {"-10parsecs", false, 0},
        {"yesterday-ish", false, 0},
        {"2025-13-01", false, 0},
        {"2025-12-18 25:00", false, 0},
        {"2025-12-18 16:34 trailing", false, 0},
    };
    for (const auto& c : cases) {
        std::int64_t ns = -1;
        // The UTC argument applies to texts that name no zone; an offset in the text takes
        // precedence.
        EXPECT_EQ(ParseTime(c.text, TimeZone::UTC, now, ns), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ns, c.ns) << c.text;
        }
    }
}

TEST(Printable, ControlBytesAndReorderingBecomeVisible) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain caf\xc3\xa9 \xe2\x82\xac", "plain caf\xc3\xa9 \xe2\x82\xac"}, // UTF-8 kept
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},                           // an OSC title
        {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},                                 // clear screen
        {"a\tb\nc\rd\x7f", "a\\x09b\\x0ac\\x0dd\\x7f"},
        {"\xc2\x9b"
         "31m",
         "\\u009b31m"}, // C1 CSI
        {"\xe2\x80\xae"
         "gpj.exe",
         "\\u202egpj.exe"},                               // RIGHT-TO-LEFT OVERRIDE
        {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u2066x\\u2069"}, // isolates
        {"\xe2\x80\x8f", "\\u200f"},                      // RIGHT-TO-LEFT MARK
        {"caf\xe9", "caf\\xe9"},                          // not UTF-8
        {"back\\slash", "back\\\\slash"},                 // unambiguous
    };
    for (const auto& c : cases)
        EXPECT_EQ(Printable(c.text), c.shown) << c.text;
}

TEST(DisplayWidth, ColumnsOnATerminal) {
    EXPECT_EQ(DisplayWidth("abc"), 3u);
    EXPECT_EQ(DisplayWidth("1.5 \xc2\xb5s"), 6u);            // µ is one column, two bytes
    EXPECT_EQ(DisplayWidth("\xe6\x97\xa5\xe6\x9c\xac"), 4u); // two wide characters
    EXPECT_EQ(DisplayWidth("e\xcc\x81"), 1u);                // a combining accent
    // Padding counts columns: the text has six, so two spaces are added. Its seven bytes would
    // give only one.
    EXPECT_EQ(PadLeft("1.5 \xc2\xb5s", 8), "  1.5 \xc2\xb5s");
    EXPECT_EQ(PadRight("\xe6\x97\xa5", 4), "\xe6\x97\xa5  ");
    // The plural is the word plus "s" unless a third argument gives it. Only the count 1 is
    // singular here; 0 takes the plural.
    EXPECT_EQ(Counted(1, "error"), "1 error");
    EXPECT_EQ(Counted(0, "error"), "0 errors");
    EXPECT_EQ(Counted(2, "entry", "entries"), "2 entries");
}

} // namespace
