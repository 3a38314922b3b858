// A report reached only through a const reference offers every reading
// member: look-up, the cursor, navigation, the text form, the OM version and
// the export, each giving what the mutable report gives.
#include "OMFixtures.h"
#include "views/NetRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Takes the item as const, so this compiles only while GetTextForm can be called on a const item.
std::string TextOf(const LogItem& item, LogItem::Status minStatus) {
    CString text;
    item.GetTextForm(text, minStatus, 1);
    return text.GetString();
}

} // namespace

TEST(ConstAccess, ReadsWhatTheMutableReportGives) {
    RunJournal report("Nightly run");
    BuildNightlyRun(report);
    // Left open on purpose, so that the cursor comparison below is made while an item is open.
    report.OpenItem("open", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    const RunJournal& view = report;

    EXPECT_EQ(&report.GetCurrentItem(), &view.GetCurrentItem());
    // Starts at -1 to take in the root as well.
    for (int i = -1; i < report.GetItemCount(); ++i) {
        const LogItem& item = view.GetItem(i);
        LogItem& same = report.GetItem(i);
        // Both ways must reach the same object, not an equal copy.
        ASSERT_EQ(&same, &item) << "item " << i;
        EXPECT_EQ(same.GetParentItem(), item.GetParentItem()) << "item " << i;
        EXPECT_EQ(same.GetNextSubItem(nullptr), item.GetNextSubItem(nullptr)) << "item " << i;
        EXPECT_EQ(same.GetPrevSubItem(nullptr), item.GetPrevSubItem(nullptr)) << "item " << i;
        for (const LogItem* sub = item.GetNextSubItem(nullptr); sub != nullptr;
             sub = item.GetNextSubItem(sub)) {
            EXPECT_EQ(&item, sub->GetParentItem());
            // The item before sub is asked for from both sides; sub is const, so its mutable twin
            // is fetched through its index.
            EXPECT_EQ(same.GetPrevSubItem(&report.GetItem(LogItemAccess::Idx(*sub))),
                      item.GetPrevSubItem(sub));
        }
        for (LogItem::Status minStatus : {LogItem::INFO, LogItem::WARNING}) {
            CString mutableText;
            same.GetTextForm(mutableText, minStatus, 1);
            EXPECT_EQ(std::string(mutableText.GetString()), TextOf(item, minStatus));
        }
    }
    // The item count is one past the last valid index, the smallest one that must throw.
    EXPECT_THROW(view.GetItem(report.GetItemCount()), std::out_of_range);

    RunJournal fromConst, fromMutable;
    EXPECT_TRUE(view.CreateOMVersion(fromConst));
    EXPECT_TRUE(report.CreateOMVersion(fromMutable));
    EXPECT_EQ(RowsOf(fromMutable), RowsOf(fromConst));
    // A mutable name for the very report that view reads, so source and target are one object and
    // the call must refuse.
    RunJournal& self = report;
    EXPECT_FALSE(view.CreateOMVersion(self));

    const _NET_RunJournal a(view), b(report);
    ASSERT_EQ(b.m_ItemCount, a.m_ItemCount);
    EXPECT_EQ(b.m_Success, a.m_Success);
    // Compares whole records, description tails included; the asserted equal counts keep the read
    // inside both arrays.
    EXPECT_EQ(0, std::memcmp(a.m_pItems, b.m_pItems, sizeof(_NET_LogItem) * a.m_ItemCount));
}
