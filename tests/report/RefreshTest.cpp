/*
 * Checks how Refresh carries statuses and error and warning counts up the item tree to the item it
 * is called on. The tests build a tree with BuildNightBatch or AddRows, refresh one item and
 * compare a table of expected rows through ExpectRolled, where index -1 is the report's root.
 * Statuses are only ever raised here, and counts stay as the last Refresh left them, so the order
 * of adding, refreshing and checking matters.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>

namespace {

struct Rolled {
    int idx;
    LogItem::Status status;
    int errors;
    int warnings;
};

// Items without a row go unchecked, so a table may list just the items a test is about.
void ExpectRolled(RunJournal& report, const std::vector<Rolled>& rows) {
    for (const Rolled& row : rows) {
        LogItem& item = report.GetItem(row.idx);
        EXPECT_EQ(row.status, item.GetStatus()) << "item " << row.idx;
        EXPECT_EQ(row.errors, item.GetErrorCount()) << "item " << row.idx;
        EXPECT_EQ(row.warnings, item.GetWarningCount()) << "item " << row.idx;
    }
}

// The root's counts are the sums of its two branches: item 0 brings 0 errors and 1 warning, item 2
// brings 1 error and 0 warnings. FATAL outranks WARNING, so the root ends FATAL.
const std::vector<Rolled> kNightBatchRolled = {
    {-1, LogItem::FATAL, 1, 1}, {0, LogItem::WARNING, 0, 1}, {1, LogItem::WARNING, 0, 1},
    {2, LogItem::FATAL, 1, 0},  {3, LogItem::WARNING, 0, 1}, {4, LogItem::INFO, 0, 0},
    {5, LogItem::INFO, 0, 0},   {6, LogItem::FATAL, 1, 0},
};

} // namespace

TEST(Refresh, WorkedExample) {
    RunJournal report;
    BuildNightBatch(report);
    EXPECT_TRUE(report.GetItem(-1).Refresh());
    ExpectRolled(report, kNightBatchRolled);
    // A second run with no change in between gives the same result.
    EXPECT_TRUE(report.GetItem(-1).Refresh());
    ExpectRolled(report, kNightBatchRolled);
}

// Item 6 is FATAL from the start, yet its error count is still 0: counts are filled in only when a
// Refresh reaches the item.
TEST(Refresh, BranchLeavesEverythingOutsideIt) {
    RunJournal report;
    BuildNightBatch(report);
    EXPECT_TRUE(report.GetItem(0).Refresh());
    ExpectRolled(report, {{-1, LogItem::INFO, 0, 0},
                          {0, LogItem::WARNING, 0, 1},
                          {1, LogItem::WARNING, 0, 1},
                          {2, LogItem::INFO, 0, 0},
                          {6, LogItem::FATAL, 0, 0}});
}

TEST(Refresh, OwnStatusCountsOnlyForMessages) {
    RunJournal report;
    AddRows(report, {
                        {-1, LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE, "a"},
                        {0, LogItem::FILE, LogItem::FATAL, LogItem::NONE, "f"},
                        {-1, LogItem::FILE, LogItem::FATAL, LogItem::NONE, "g"},
                        {2, LogItem::MESSAGE, LogItem::WARNING, LogItem::NONE, "w"},
                        {2, LogItem::MESSAGE, LogItem::INFO, LogItem::NONE, "i"},
                        {-1, LogItem::MESSAGE, LogItem::WARNING, LogItem::NONE, "lone"},
                        {-1, LogItem::MESSAGE, LogItem::INFO, LogItem::NONE, "quiet"},
                    });
    // The root's 2 warnings are items 3 and 5; the two FATAL files raise its status but add no
    // error.
    report.GetItem(-1).Refresh();
    ExpectRolled(report, {{0, LogItem::FATAL, 0, 0},   // lifted by the FATAL file
                          {1, LogItem::FATAL, 0, 0},   // a FATAL file counts nothing
                          {2, LogItem::FATAL, 0, 1},   // a WARNING below FATAL keeps FATAL
                          {5, LogItem::WARNING, 0, 1}, // a lone warning counts itself
                          {6, LogItem::INFO, 0, 0},
                          {-1, LogItem::FATAL, 0, 2}});
}

TEST(Refresh, RaisedMessageCountsAtItsRaisedStatusNextTime) {
    RunJournal report;
    AddRows(report, {{-1, LogItem::MESSAGE, LogItem::INFO, LogItem::NONE, "outer"},
                     {0, LogItem::MESSAGE, LogItem::FATAL, LogItem::NONE, "inner"}});
    report.GetItem(0).Refresh();
    ExpectRolled(report, {{0, LogItem::FATAL, 1, 0}});
    // The first call counted item 0 as INFO and then raised it to FATAL. Now it counts itself as
    // well: 1 of its own plus 1 from the inner message makes 2.
    report.GetItem(0).Refresh();
    ExpectRolled(report, {{0, LogItem::FATAL, 2, 0}});
}

TEST(Refresh, LaterMessagesWaitForTheNextRefresh) {
    RunJournal report;
    report.OpenItem("f", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    report.GetItem(-1).Refresh();
    report.Error("late", LogItem::UNKNOWN);
    ExpectRolled(report, {{-1, LogItem::INFO, 0, 0}, {0, LogItem::INFO, 0, 0}});
    report.GetItem(-1).Refresh();
    ExpectRolled(report, {{-1, LogItem::FATAL, 1, 0}, {0, LogItem::FATAL, 1, 0}});
}

TEST(Refresh, EmptyReportAndUnknownValues) {
    RunJournal report;
    // The root is no message, so its own WARNING is kept by Refresh but not counted.
    report.GetItem(-1).SetStatus(LogItem::WARNING);
    EXPECT_TRUE(report.GetItem(-1).Refresh());
    ExpectRolled(report, {{-1, LogItem::WARNING, 0, 0}});

    // Values outside the enumeration lift nothing and are lifted like any.
    AddRows(report, {{-1, LogItem::FILE, LogItem::Status(7), LogItem::NONE, "odd"},
                     {0, LogItem::MESSAGE, LogItem::WARNING, LogItem::NONE, "w"},
                     {-1, LogItem::MESSAGE, LogItem::Status(-3), LogItem::NONE, "neg"}});
    report.GetItem(-1).Refresh();
    ExpectRolled(report, {{0, LogItem::WARNING, 0, 1},
                          {2, LogItem::Status(-3), 0, 0},
                          {-1, LogItem::WARNING, 0, 1}});
}

TEST(Refresh, DetachedCopyRollsUpIntoItself) {
    RunJournal report;
    BuildNightBatch(report);
    // Status and counts are written to the object Refresh is called on, while the items below it
    // are found through the report and updated there.
    LogItem copy = report.GetItem(2);
    EXPECT_TRUE(copy.Refresh());
    EXPECT_EQ(LogItem::FATAL, copy.GetStatus());
    EXPECT_EQ(1, copy.GetErrorCount());
    EXPECT_EQ(LogItem::INFO, report.GetItem(2).GetStatus()); // the array item is untouched
    EXPECT_EQ(0, report.GetItem(2).GetErrorCount());
    EXPECT_EQ(1, report.GetItem(6).GetErrorCount()); // its branch was refreshed
}
