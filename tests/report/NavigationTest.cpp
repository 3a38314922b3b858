#include "Fixtures.h"

#include <gtest/gtest.h>

class Navigation : public ::testing::Test {
protected:
    void SetUp() override { BuildNightBatch(report); }
    LogItem* Item(int idx) { return &report.GetItem(idx); }
    RunJournal report{"Night batch"};
};

TEST_F(Navigation, SubItemsForwardAndBackward) {
    LogItem* activity = Item(0);
    EXPECT_EQ(Item(1), activity->GetNextSubItem(nullptr));
    EXPECT_EQ(Item(4), activity->GetNextSubItem(Item(1)));
    EXPECT_EQ(nullptr, activity->GetNextSubItem(Item(4)));
    EXPECT_EQ(Item(4), activity->GetPrevSubItem(nullptr));
    EXPECT_EQ(Item(1), activity->GetPrevSubItem(Item(4)));
    EXPECT_EQ(nullptr, activity->GetPrevSubItem(Item(1)));
    // Only the reference item's index counts.
    EXPECT_EQ(Item(4), activity->GetNextSubItem(Item(3)));

    LogItem* root = Item(-1);
    EXPECT_EQ(Item(0), root->GetNextSubItem(nullptr));
    EXPECT_EQ(Item(2), root->GetNextSubItem(Item(0)));
    EXPECT_EQ(nullptr, root->GetNextSubItem(Item(2)));
    EXPECT_EQ(Item(2), root->GetPrevSubItem(nullptr));
    // The root as reference: forward starts at 0, backward finds nothing.
    EXPECT_EQ(activity->GetNextSubItem(nullptr), activity->GetNextSubItem(root));
    EXPECT_EQ(nullptr, activity->GetPrevSubItem(root));
    // A leaf has no sub-items.
    EXPECT_EQ(nullptr, Item(3)->GetNextSubItem(nullptr));
    EXPECT_EQ(nullptr, Item(3)->GetPrevSubItem(nullptr));
}

TEST_F(Navigation, ClimbingEndsAtTheRoot) {
    std::vector<LogItem*> path;
    for (LogItem* item = Item(3); item != nullptr; item = item->GetParentItem())
        path.push_back(item);
    EXPECT_EQ((std::vector<LogItem*>{Item(3), Item(1), Item(0), Item(-1)}), path);
}

TEST_F(Navigation, RootAndRootTypedItemsHaveNoParent) {
    Item(1)->SetType(LogItem::ROOT);
    EXPECT_EQ(nullptr, Item(1)->GetParentItem());
    // The report's root stays without a parent whatever its type.
    for (LogItem::Type type : {LogItem::FILE, LogItem::MESSAGE, LogItem::Type(99)}) {
        Item(-1)->SetType(type);
        EXPECT_EQ(nullptr, Item(-1)->GetParentItem());
    }
}

TEST_F(Navigation, ItemOfNoReportHasNoNeighbours) {
    LogItem loose = LogItemProbe::Detached("loose", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    EXPECT_EQ(nullptr, loose.GetParentItem());
    EXPECT_EQ(nullptr, loose.GetNextSubItem(nullptr));
    EXPECT_EQ(nullptr, loose.GetPrevSubItem(nullptr));
    EXPECT_FALSE(loose.Refresh());
    EXPECT_EQ(LogItem::INFO, loose.GetStatus());
}

// A copy of an item keeps naming its report; once the report is cleared, or
// refilled with fewer items, the copy's index names no item, and the copy
// then has no parent and no sub-items instead of failing.
TEST_F(Navigation, CopiesOutlivingTheirItemsHaveNoNeighbours) {
    struct Case {
        const char* name;
        int itemsAfter; // items the report holds again after Clear
    };
    for (const Case& c : {Case{"cleared", 0}, Case{"refilled with two", 2}}) {
        std::vector<LogItem> copies;
        for (int i = 2; i < report.GetItemCount(); ++i)
            copies.push_back(report.GetItem(i));
        report.Clear();
        for (int i = 0; i < c.itemsAfter; ++i)
            report.AddItem(-1, "again", LogItem::FILE, LogItem::INFO, LogItem::NONE);
        for (LogItem& copy : copies) {
            SCOPED_TRACE(std::string(c.name) + ": copy of " + copy.GetDescr());
            EXPECT_EQ(nullptr, copy.GetParentItem());
            EXPECT_EQ(nullptr, copy.GetNextSubItem(nullptr));
            EXPECT_EQ(nullptr, copy.GetPrevSubItem(nullptr));
            const LogItem& view = copy;
            EXPECT_EQ(nullptr, view.GetParentItem());
            EXPECT_EQ(nullptr, view.GetNextSubItem(nullptr));
            EXPECT_EQ(nullptr, view.GetPrevSubItem(nullptr));
        }
        report.Clear();
        BuildNightBatch(report);
    }
}
