/*
 * Checks where a message lands and what adding it leaves alone. The search goes up from the open
 * item: UNKNOWN and MESSAGE take the nearest item that is not itself a message, any other type the
 * nearest item of that type. If none fits, a new item of the wanted type is created below the open
 * one and takes the message. That item is not opened, so the cursor stays where it was.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>

namespace {

// The state that adding a message must not disturb, taken before and after the call.
struct Snapshot {
    int count;
    int cursor;
    RunJournal* active;
    std::vector<std::pair<int, int>> statusAndErrors;
};

// Starts at -1, so entry 0 belongs to the root and item i is entry i + 1.
Snapshot Take(RunJournal& report) {
    Snapshot s{report.GetItemCount(), report.GetCurrentItemIndex(), &RunJournal::GetActive(), {}};
    for (int i = -1; i < report.GetItemCount(); ++i)
        s.statusAndErrors.emplace_back(report.GetItem(i).GetStatus(),
                                       report.GetItem(i).GetErrorCount());
    return s;
}

} // namespace

// ACTIVITY A open, FILE F opened below it: where does a message of each type go?
TEST(Messages, PlacementOnTheOpenPath) {
    struct Case {
        LogItem::Type type;
        int anchor; // expected parent index of the message; -2: a new item below F
    } cases[] = {
        {LogItem::ACTIVITY, 0}, {LogItem::FILE, 1},  {LogItem::UNKNOWN, 1},
        {LogItem::MESSAGE, 1},  {LogItem::ROOT, -1}, {LogItem::MODEL, -2},
    };
    for (const Case& c : cases) {
        RunJournal report;
        report.OpenItem("A", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
        report.OpenItem("F", LogItem::FILE, LogItem::INFO, LogItem::NONE);
        // Built last, so this is the active report. It shows that `report` does not make itself
        // active when it takes a message.
        RunJournal other;
        Snapshot before = Take(report);
        EXPECT_FALSE(report.AddMsg("text", LogItem::WARNING, c.type));
        LogItem& message = report.GetItem(report.GetItemCount() - 1);
        EXPECT_EQ(LogItem::MESSAGE, message.GetType());
        EXPECT_EQ(LogItem::WARNING, message.GetStatus());
        EXPECT_EQ(LogItem::NONE, message.GetSaved());
        EXPECT_EQ("text", message.GetDescr());
        if (c.anchor == -2) {
            // A, F, the new MODEL item at index 2 and the message at index 3.
            ASSERT_EQ(4, report.GetItemCount());
            LogItem& created = report.GetItem(2);
            EXPECT_EQ(c.type, created.GetType());
            EXPECT_EQ("", created.GetDescr());
            EXPECT_EQ(LogItem::INFO, created.GetStatus());
            EXPECT_EQ(1, LogItemAccess::ParentIdx(created));
            EXPECT_EQ(2, LogItemAccess::ParentIdx(message));
        } else {
            ASSERT_EQ(3, report.GetItemCount());
            EXPECT_EQ(c.anchor, LogItemAccess::ParentIdx(message));
        }
        Snapshot after = Take(report);
        EXPECT_EQ(before.cursor, after.cursor);
        EXPECT_EQ(before.active, after.active);
        // Cuts off the entries of the items just added, leaving those that existed before. Their
        // statuses and error counts must be unchanged, as adding a message does not roll anything
        // up.
        after.statusAndErrors.resize(before.statusAndErrors.size());
        EXPECT_EQ(before.statusAndErrors, after.statusAndErrors);
    }
}

TEST(Messages, NothingOpen) {
    RunJournal report;
    report.Info("top", LogItem::UNKNOWN);
    ASSERT_EQ(1, report.GetItemCount());
    EXPECT_EQ(-1, LogItemAccess::ParentIdx(report.GetItem(0)));
    EXPECT_EQ(LogItem::INFO, report.GetItem(0).GetStatus());

    // A typed message with no such item creates one each time: it is not opened.
    report.Error("e1", LogItem::FILE);
    report.Error("e2", LogItem::FILE);
    // "top" is item 0, and each error adds a FILE item and its message: files at 1 and 3, messages
    // at 2 and 4.
    ASSERT_EQ(5, report.GetItemCount());
    for (int file : {1, 3}) {
        EXPECT_EQ(LogItem::FILE, report.GetItem(file).GetType());
        EXPECT_EQ(-1, LogItemAccess::ParentIdx(report.GetItem(file)));
        EXPECT_EQ(file, LogItemAccess::ParentIdx(report.GetItem(file + 1)));
        EXPECT_EQ(LogItem::FATAL, report.GetItem(file + 1).GetStatus());
    }
    EXPECT_EQ(-1, report.GetCurrentItemIndex());
}

TEST(Messages, NearestMatchWinsAndMessagesArePassed) {
    RunJournal report;
    report.OpenItem("F1", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    report.OpenItem("F2", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    report.Warning("near", LogItem::FILE);
    // Both files are open, and the inner one, index 1, takes the message.
    EXPECT_EQ(1, LogItemAccess::ParentIdx(report.GetItem(2)));

    report.OpenItem("open message", LogItem::MESSAGE, LogItem::INFO, LogItem::NONE);
    report.OpenItem("nested message", LogItem::MESSAGE, LogItem::INFO, LogItem::NONE);
    report.Info("passes", LogItem::UNKNOWN);
    report.Info("passes too", LogItem::MESSAGE);
    // Items 3 and 4 are open messages. The search passes over both and reaches F2, so messages do
    // not nest through this path.
    EXPECT_EQ(1, LogItemAccess::ParentIdx(report.GetItem(5)));
    EXPECT_EQ(1, LogItemAccess::ParentIdx(report.GetItem(6)));

    const std::string longText(300, 't');
    report.Error(longText, LogItem::MODEL);
    // No MODEL is open, so an item is created first and the message is the last one. All 300
    // characters are kept.
    EXPECT_EQ(longText, report.GetItem(report.GetItemCount() - 1).GetDescr());
}

TEST(Messages, RetypedRootStillEnds) {
    // With the root typed MESSAGE nothing qualifies for UNKNOWN: a new
    // UNKNOWN item below the open item takes the message.
    RunJournal report;
    // The root normally ends the search for UNKNOWN. Typed MESSAGE it is passed over as well, so
    // the search must stop at the top by itself.
    report.GetItem(-1).SetType(LogItem::MESSAGE);
    report.Info("m", LogItem::UNKNOWN);
    ASSERT_EQ(2, report.GetItemCount());
    EXPECT_EQ(LogItem::UNKNOWN, report.GetItem(0).GetType());
    EXPECT_EQ(0, LogItemAccess::ParentIdx(report.GetItem(1)));
}
