/*
 * Pins down the behaviour of a single LogItem inside a RunJournal: its enumerator values, setters,
 * copying, the shared id counter and assignment. An item knows its report, its own index and its
 * parent's index, and tree walks rely on these. Copies and detached items take over that position
 * from their source, whereas an item that already belongs to a report keeps its own. LogItemProbe
 * and LogItemAccess give the tests access to the members behind this.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

// The numbers themselves are the contract, not just the names: inserting or reordering an
// enumerator breaks this test. Status and saved state must also rise in order, so they can be
// compared by size.
TEST(LogItem, EnumeratorValuesAreFixed) {
    EXPECT_EQ(0, LogItem::UNKNOWN);
    EXPECT_EQ(1, LogItem::ROOT);
    EXPECT_EQ(2, LogItem::ACTIVITY);
    EXPECT_EQ(3, LogItem::FILE);
    EXPECT_EQ(4, LogItem::MODEL);
    EXPECT_EQ(5, LogItem::STYLE);
    EXPECT_EQ(6, LogItem::PIECE);
    EXPECT_EQ(7, LogItem::RULE_TABLE);
    EXPECT_EQ(8, LogItem::SIZE);
    EXPECT_EQ(9, LogItem::MESSAGE);
    EXPECT_EQ(10, LogItem::NOTCH_TABLE);
    EXPECT_EQ(11, LogItem::MARKER);
    EXPECT_EQ(12, LogItem::DIGITIZE_DATA);
    EXPECT_LT(LogItem::INFO, LogItem::WARNING);
    EXPECT_LT(LogItem::WARNING, LogItem::FATAL);
    EXPECT_EQ(2, LogItem::FATAL);
    EXPECT_LT(LogItem::NONE, LogItem::NOT_SAVED);
    EXPECT_LT(LogItem::NOT_SAVED, LogItem::SAVED);
    EXPECT_EQ(2, LogItem::SAVED);
    EXPECT_EQ(-1, LogItemProbe::ROOT_ITEM_IDX);
    static_assert(sizeof(LogItem::Type) == 4 && sizeof(LogItem::Status) == 4 &&
                      sizeof(LogItem::Saved) == 4,
                  "the enumerations are 32-bit");
}

// The counts start at 0 even though the item's own status is WARNING: adding an item does not
// count its own status.
TEST(LogItem, AddedItemKeepsWhatItWasGivenUntilChanged) {
    RunJournal report;
    LogItem& item = report.AddItem(-1, "a", LogItem::FILE, LogItem::WARNING, LogItem::SAVED);
    EXPECT_EQ(0, item.GetErrorCount());
    EXPECT_EQ(0, item.GetWarningCount());
    EXPECT_EQ(LogItem::WARNING, item.GetStatus());
    EXPECT_EQ(LogItem::SAVED, item.GetSaved());
    EXPECT_EQ("a", item.GetDescr());
}

TEST(LogItem, SettersStoreAnyValue) {
    RunJournal report;
    LogItem& item = report.AddItem(-1, "a", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    // The setters do no range check, so values far outside the enumerators must come back
    // unchanged.
    for (int value : {99, -5, INT_MAX, INT_MIN, 0}) {
        item.SetType(LogItem::Type(value));
        item.SetStatus(LogItem::Status(value));
        item.SetSaved(LogItem::Saved(value));
        EXPECT_EQ(value, item.GetType());
        EXPECT_EQ(value, item.GetStatus());
        EXPECT_EQ(value, item.GetSaved());
    }
    // The length of 3 is given explicitly so that the embedded zero byte is part of the string.
    // The description must not be cut off at it.
    item.SetDescr(std::string("x\0y", 3));
    EXPECT_EQ(std::string("x\0y", 3), item.GetDescr());
    EXPECT_EQ(1, report.GetItemCount());
}

TEST(LogItem, CopyTakesEveryFieldAndLeavesTheCounter) {
    RunJournal report;
    report.AddItem(-1, "parent", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    report.AddItem(0, "m", LogItem::MESSAGE, LogItem::FATAL, LogItem::NONE);
    // Rolls the FATAL child up into item 0, whose error count becomes 1. Without this the copies
    // would carry a 0 that a fresh item has as well.
    report.GetItem(-1).Refresh();
    LogItem& source = report.GetItem(0);
    const int counter = LogItemProbe::m_IdCounter;

    LogItem copy(source);
    LogItem assigned = LogItemProbe::Detached("loose", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    const int afterDetached = LogItemProbe::m_IdCounter;
    assigned = source; // an item of no report takes the report and indices too
    // The single step comes from building the detached item. Copy construction added nothing, and
    // the next check shows the same for assignment.
    EXPECT_EQ(counter + 1, afterDetached);
    EXPECT_EQ(afterDetached, LogItemProbe::m_IdCounter);
    for (LogItem* item : {&copy, &assigned}) {
        EXPECT_EQ(source.GetType(), item->GetType());
        EXPECT_EQ(source.GetStatus(), item->GetStatus());
        EXPECT_EQ(source.GetSaved(), item->GetSaved());
        EXPECT_EQ(1, item->GetErrorCount());
        EXPECT_EQ(source.GetDescr(), item->GetDescr());
        // Same report and indices: the copy's parent is the source's parent.
        EXPECT_EQ(&report.GetItem(-1), item->GetParentItem());
        // Passing nullptr asks for the first sub-item. The copies find item 1 because they look it
        // up in the report by the index they took over.
        EXPECT_EQ(&report.GetItem(1), item->GetNextSubItem(nullptr));
    }
}

TEST(LogItem, CounterCountsEveryBuiltItemAndWrapsPastIntMax) {
    // The counter is static and keeps running across tests, so it is compared with its value at
    // the start and not with a fixed number.
    const int before = LogItemProbe::m_IdCounter;
    RunJournal report;
    report.AddItem(-1, "a", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    report.AddItem(-1, "b", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    // Three steps: the report's root and the two items.
    EXPECT_EQ(before + 3, LogItemProbe::m_IdCounter);
    EXPECT_EQ(0, LogItemAccess::Idx(report.GetItem(0)));
    EXPECT_EQ(1, LogItemAccess::Idx(report.GetItem(1)));

    LogItemProbe::m_IdCounter = INT_MAX;
    report.AddItem(-1, "c", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    // Going past INT_MAX must wrap to INT_MIN without a signed overflow.
    EXPECT_EQ(INT_MIN, LogItemProbe::m_IdCounter);
    // An item's index is its position in the report and does not follow the counter.
    EXPECT_EQ(2, LogItemAccess::Idx(report.GetItem(2)));
    report.Clear();
    EXPECT_EQ(INT_MIN, LogItemProbe::m_IdCounter); // Clear does not reset it
}

// Assigning into an item of a report takes the other item's values and
// keeps the shape of the tree: the item keeps its report, index and parent
// index, so every item's parent index stays below its own index and every
// walk of either report still ends, reading only that report.
TEST(LogItem, AssigningIntoAReportsItemKeepsItsPlace) {
    struct Case {
        const char* name;
        bool fromOther; // the source item belongs to `big`, else to `small`
        int target;
        int source;
    };
    // Each row would break the tree if the indices were copied too. Item 49 of `big` has parent
    // 48, which `small` does not contain. Item 3 of `small` has parent 2, and giving that to item
    // 0 would make the loop 0, 2, 1, 0 that no upward walk could leave.
    const Case cases[] = {
        {"an item of a larger report", true, 0, 49}, {"the root of another report", true, -1, -1},
        {"the root into an item", false, 0, -1},     {"a deep item into its ancestor", false, 0, 3},
        {"an item into the root", false, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each item is opened below the previous one, so item i has parent i - 1 and the chain is
        // 50 deep.
        RunJournal big("big");
        for (int i = 0; i < 50; ++i)
            big.OpenItem("deep " + std::to_string(i), LogItem::FILE, LogItem::WARNING,
                         LogItem::SAVED);
        RunJournal small("small");
        small.OpenItem("a", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
        small.OpenItem("b", LogItem::FILE, LogItem::INFO, LogItem::NONE);
        small.OpenItem("c", LogItem::MODEL, LogItem::INFO, LogItem::NONE);
        // The open MODEL "c" is item 2, so this message becomes item 3 below it.
        small.Error("rule table not found", LogItem::MODEL);

        RunJournal& from = c.fromOther ? big : small;
        // Keeps the source's values apart from either report, so the checks compare with what was
        // there before the assignment.
        const LogItem source = from.GetItem(c.source);
        LogItem& target = small.GetItem(c.target);
        target = from.GetItem(c.source);

        EXPECT_EQ(source.GetDescr(), target.GetDescr());
        EXPECT_EQ(source.GetType(), target.GetType());
        EXPECT_EQ(source.GetStatus(), target.GetStatus());
        EXPECT_EQ(source.GetSaved(), target.GetSaved());
        for (RunJournal* report : {&small, &big}) {
            for (int i = -1; i < report->GetItemCount(); ++i) {
                const LogItem& item = report->GetItem(i);
                EXPECT_EQ(report, LogItemAccess::Report(item)) << "item " << i;
                EXPECT_EQ(i, LogItemAccess::Idx(item)) << "item " << i;
                const int parent = LogItemAccess::ParentIdx(item);
                // The root is its own special case with parent -1. For the others a parent below
                // the item's own index rules out loops.
                EXPECT_TRUE(i == -1 ? parent == -1 : parent >= -1 && parent < i)
                    << "item " << i << " has parent " << parent;
            }
        }
        // Every walk ends and reads only `small`.
        small.AddMsg("after the assignment", LogItem::WARNING, LogItem::UNKNOWN);
        small.Dump();
        CString text;
        small.GetItem(-1).GetTextForm(text, LogItem::INFO, 0);
        // The one description that can legitimately come from `big`'s items is "deep 49", which
        // does not contain "deep 1". Finding "deep 1" would mean that the walk strayed into the
        // other report.
        EXPECT_EQ(nullptr, std::strstr(text.GetString(), "deep 1"));
        EXPECT_TRUE(small.GetItem(-1).Refresh());
        RunJournal om;
        EXPECT_TRUE(small.CreateOMVersion(om));
        for (int i = 0; i < om.GetItemCount(); ++i)
            EXPECT_EQ(std::string::npos, om.GetItem(i).GetDescr().find("deep 1"));
    }
}
