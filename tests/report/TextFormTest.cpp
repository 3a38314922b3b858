/*
 * Checks the indented text that GetTextForm appends to a CString: a line for the item itself, then
 * lines for the sub-items that pass the status filter. The tests build a small report, ask one
 * item or the root (index -1) for its text and compare it with literal strings. Expected texts of
 * the night batch are put together from one table of lines, picked by number. The filter goes by
 * the status stored in an item, so a parent must have its sub-items' statuses rolled up with
 * Refresh before a filtered text can reach them.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>

namespace {

// Every line ends in a blank and a newline, also when no saved mark follows the description. The
// lengths are 13, 22, 33, 45, 28, 31, 16 and 37 bytes, 225 together.
const char* const kNightBatchLines[] = {
    "Night batch \n",
    "    ACTIVITY: Import \n",
    "        FILE: shirt.dat (SAVED) \n",
    "            WARNING: Seam allowance missing \n",
    "        INFO: 2 files read \n",
    "    MODEL: Blouse (NOT_SAVED) \n",
    "        : NT-3 \n",
    "        FATAL: Rule table not found \n",
};

// Line numbers are 1-based, so 1 picks the root's line; a 0 or a 9 would read outside the table.
std::string Lines(std::initializer_list<int> lines) {
    std::string text;
    for (int line : lines)
        text += kNightBatchLines[line - 1];
    return text;
}

std::string TextOf(LogItem& item, LogItem::Status minStatus, int depth) {
    CString out;
    item.GetTextForm(out, minStatus, depth);
    // Takes the length from the CString instead of stopping at a zero byte, so a stray zero in the
    // text would show up in the comparison.
    return std::string(out.GetString(), static_cast<std::size_t>(out.GetLength()));
}

} // namespace

TEST(TextForm, WorkedExample) {
    RunJournal report("Night batch");
    BuildNightBatch(report);
    LogItem& root = report.GetItem(-1);
    const std::string all = Lines({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(225u, all.size());
    EXPECT_EQ(all, TextOf(root, LogItem::INFO, 0));
    EXPECT_EQ("", TextOf(root, LogItem::WARNING, 0)); // the root is still INFO

    // Rolls the statuses up: the file and the activity become WARNING, the model and the root
    // FATAL. The unfiltered text stays the same because it prints a status for messages only.
    root.Refresh();
    EXPECT_EQ(all, TextOf(root, LogItem::INFO, 0));
    const std::string warnings = Lines({1, 2, 3, 4, 6, 8});
    EXPECT_EQ(181u, warnings.size());
    EXPECT_EQ(warnings, TextOf(root, LogItem::WARNING, 0));
    const std::string fatals = Lines({1, 6, 8});
    EXPECT_EQ(81u, fatals.size());
    EXPECT_EQ(fatals, TextOf(root, LogItem::FATAL, 0));
}

// The second call must add its line after the first one's, so a caller can collect several texts
// in one string.
TEST(TextForm, AppendsAndNeverClears) {
    RunJournal report("r");
    CString out("before\n");
    report.GetItem(-1).GetTextForm(out, LogItem::INFO, 0);
    report.GetItem(-1).GetTextForm(out, LogItem::INFO, 0);
    EXPECT_EQ(CString("before\nr \nr \n"), out);
}

// NOTCH_TABLE, MARKER and values outside the enums print an empty name but keep the colon, while
// UNKNOWN and ROOT print neither. An out-of-range saved value still gets its brackets.
TEST(TextForm, Lines) {
    struct Case {
        LogItem::Type type;
        LogItem::Status status;
        LogItem::Saved saved;
        // A std::string, so that a row can hold a zero byte; the text form ends the description
        // there and "a\0b" prints as "a".
        std::string descr;
        int depth;
        std::string line;
    } cases[] = {
        {LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE, "", 1, "    ACTIVITY:  \n"},
        {LogItem::FILE, LogItem::INFO, LogItem::NONE, std::string("a\0b", 3), 0, "FILE: a \n"},
        {LogItem::FILE, LogItem::INFO, LogItem::NONE, "two\nlines", 0, "FILE: two\nlines \n"},
        {LogItem::NOTCH_TABLE, LogItem::INFO, LogItem::NONE, "n", 0, ": n \n"},
        {LogItem::MARKER, LogItem::INFO, LogItem::NONE, "k", 0, ": k \n"},
        {LogItem::DIGITIZE_DATA, LogItem::INFO, LogItem::NONE, "d", 0, "DIGITIZE_DATA: d \n"},
        {LogItem::RULE_TABLE, LogItem::INFO, LogItem::NONE, "r", 0, "RULE_TABLE: r \n"},
        {LogItem::STYLE, LogItem::INFO, LogItem::NONE, "s", 0, "STYLE: s \n"},
        {LogItem::PIECE, LogItem::INFO, LogItem::NONE, "p", 0, "PIECE: p \n"},
        {LogItem::SIZE, LogItem::INFO, LogItem::NONE, "z", 0, "SIZE: z \n"},
        {LogItem::UNKNOWN, LogItem::INFO, LogItem::NONE, "u", 0, "u \n"},
        {LogItem::ROOT, LogItem::INFO, LogItem::NONE, "o", 0, "o \n"},
        {LogItem::Type(99), LogItem::INFO, LogItem::NONE, "x", 0, ": x \n"},
        {LogItem::Type(-4), LogItem::INFO, LogItem::NONE, "x", 0, ": x \n"},
        {LogItem::MESSAGE, LogItem::WARNING, LogItem::SAVED, "m", 2,
         "        WARNING: m (SAVED) \n"},
        {LogItem::MESSAGE, LogItem::Status(9), LogItem::NONE, "m", 0, ": m \n"},
        {LogItem::FILE, LogItem::INFO, LogItem::Saved(3), "f", 0, "FILE: f () \n"},
        {LogItem::FILE, LogItem::INFO, LogItem::Saved(-1), "f", 0, "FILE: f () \n"},
        {LogItem::FILE, LogItem::INFO, LogItem::NOT_SAVED, "f", -3, "FILE: f (NOT_SAVED) \n"},
    };
    for (const Case& c : cases) {
        // A new report for each row keeps the rows independent of one another.
        RunJournal report;
        LogItem& item = report.AddItem(-1, c.descr, c.type, c.status, c.saved);
        EXPECT_EQ(c.line, TextOf(item, LogItem::INFO, c.depth)) << c.line;
    }
}

TEST(TextForm, BranchDepths) {
    RunJournal report("Night batch");
    BuildNightBatch(report);
    // An index is not a position in the text: the model is item 2 but stands on the sixth line.
    // Depth 0 applies to the item asked for, so its sub-items get four blanks.
    EXPECT_EQ("MODEL: Blouse (NOT_SAVED) \n    : NT-3 \n    FATAL: Rule table not found \n",
              TextOf(report.GetItem(2), LogItem::INFO, 0));
    // Depth -1: no indentation for the item nor for its sub-items (depth 0).
    EXPECT_EQ("MODEL: Blouse (NOT_SAVED) \n: NT-3 \nFATAL: Rule table not found \n",
              TextOf(report.GetItem(2), LogItem::INFO, -1));
}

TEST(TextForm, FilterHidesWholeBranches) {
    RunJournal report;
    report.OpenItem("f", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    report.Error("bad", LogItem::UNKNOWN);
    // Both the root and the file are still INFO, so the FATAL message below them stays hidden even
    // when the file is asked directly.
    EXPECT_EQ("", TextOf(report.GetItem(-1), LogItem::WARNING, 0));
    EXPECT_EQ("", TextOf(report.GetItem(0), LogItem::WARNING, 0));
    report.GetItem(-1).Refresh();
    // After the refresh both parents count as FATAL. The root has no description, which leaves
    // only the blank and the newline on its line.
    EXPECT_EQ(" \n    FILE: f \n        FATAL: bad \n",
              TextOf(report.GetItem(-1), LogItem::FATAL, 0));
}

TEST(TextForm, ItemOfNoReport) {
    LogItem loose =
        LogItemProbe::Detached("loose.dat", LogItem::FILE, LogItem::INFO, LogItem::SAVED);
    // The note for an item without a report comes after the line's usual closing blank, hence the
    // two blanks before it.
    EXPECT_EQ("        FILE: loose.dat (SAVED)  <Not registered Log Item>\n",
              TextOf(loose, LogItem::INFO, 2));
}

TEST(TextForm, DumpChangesNothing) {
    RunJournal report("Night batch");
    BuildNightBatch(report);
    // Constructing this report makes it the active one; Dump on the first report must not change
    // that.
    RunJournal other;
    const std::string before = TextOf(report.GetItem(-1), LogItem::INFO, 0);
    report.Dump();
    EXPECT_EQ(before, TextOf(report.GetItem(-1), LogItem::INFO, 0));
    EXPECT_EQ(&other, &RunJournal::GetActive());
    // Dump must not roll statuses up either: the batch holds a FATAL message, yet the root stays
    // INFO.
    EXPECT_EQ(LogItem::INFO, report.GetItem(-1).GetStatus());
}

// A text form that would make the caller's string longer than a CString can
// hold (INT_MAX bytes) throws before anything is built, however deep: the
// indentation's length is worked out in 64-bit arithmetic, so a depth of
// INT_MAX neither wraps nor asks for 8 GiB, and the caller's text stays.
TEST(TextForm, LongerThanACStringCanHoldThrowsAndAppendsNothing) {
    RunJournal r("R");
    r.AddItem(-1, "F", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    r.AddItem(0, "M", LogItem::MESSAGE, LogItem::WARNING, LogItem::NONE);
    // Three bytes short of INT_MAX, so the indentation alone would still fit and the text after it
    // decides.
    const int kFullIndent = INT_MAX / 4; // 2,147,483,644 blanks
    const struct {
        int idx;
        int depth;
        const char* before;
    } cases[] = {
        {-1, INT_MAX, ""},    {0, INT_MAX, "before"},
        {1, INT_MAX - 1, ""}, {-1, kFullIndent, "a"}, // "R \n" fills it exactly: one byte too many
        {0, kFullIndent, ""},                         // "FILE: F \n"
    };
    // Taken before the failing calls and compared at the end, to show that a throw leaves the
    // report itself as it was.
    const std::string whole = TextOf(r.GetItem(-1), LogItem::INFO, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.idx) + " at depth " + std::to_string(c.depth));
        CString out(c.before);
        EXPECT_THROW(r.GetItem(c.idx).GetTextForm(out, LogItem::INFO, c.depth), std::length_error);
        EXPECT_EQ(out, c.before);
    }
    EXPECT_EQ(whole, TextOf(r.GetItem(-1), LogItem::INFO, 0));
}
