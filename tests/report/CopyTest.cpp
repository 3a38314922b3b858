/*
 * Checks that a report copied by construction or assignment owns its items and shows the same text
 * as its source, while hooks and the active report are not carried over. The tests send messages
 * through TesselDll::Report and read the item counts to see which report is still listening.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>

namespace {

void ExpectOwnedBy(RunJournal& report) {
    EXPECT_EQ(&report, LogItemAccess::Report(report.GetItem(-1)));
    for (int i = 0; i < report.GetItemCount(); ++i)
        EXPECT_EQ(&report, LogItemAccess::Report(report.GetItem(i))) << "item " << i;
}

std::string TextOf(RunJournal& report) {
    CString out;
    report.GetItem(-1).GetTextForm(out, LogItem::INFO, 0);
    return out.GetString();
}

} // namespace

TEST(Copy, ConstructionMakesAnIndependentUnhookedReport) {
    RunJournal source("Night batch");
    BuildNightBatch(source);
    source.OpenItem("open", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    source.HookToTesselDll(true);
    // Created after the source, this report is the active one, so the check below would notice a
    // copy that made itself active.
    RunJournal other;
    {
        RunJournal copy(source);
        EXPECT_EQ(&other, &RunJournal::GetActive());
        ExpectOwnedBy(copy);
        EXPECT_EQ(TextOf(source), TextOf(copy));
        EXPECT_EQ(source.GetCurrentItemIndex(), copy.GetCurrentItemIndex());
        // The copy's items walk the copy.
        EXPECT_EQ(&copy.GetItem(-1), copy.GetItem(0).GetParentItem());
        // Rolling up the copy may change its statuses; the source's root must still read INFO.
        copy.GetItem(-1).Refresh();
        EXPECT_EQ(LogItem::INFO, source.GetItem(-1).GetStatus());
        TesselDll::Report(TesselDll::HookReport::LEVEL_WARNING, "once");
        EXPECT_EQ(source.GetItemCount(), copy.GetItemCount() + 1); // only the source heard it
    } // destroying the copy leaves the source's hook alone
    TesselDll::Report(TesselDll::HookReport::LEVEL_WARNING, "twice");
    // Seven items from BuildNightBatch, the open file, and the messages "once" and "twice".
    EXPECT_EQ(10, source.GetItemCount());
}

TEST(Copy, AssignmentReleasesTheTargetsHook) {
    RunJournal source("source");
    BuildNightBatch(source);
    RunJournal target("target");
    target.OpenItem("x", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    target.HookToTesselDll(true);
    RunJournal other;
    target = source;
    EXPECT_EQ(&other, &RunJournal::GetActive());
    ExpectOwnedBy(target);
    EXPECT_EQ(TextOf(source), TextOf(target));
    // The source has no open item, so the target's cursor must leave its former item "x".
    EXPECT_EQ(-1, target.GetCurrentItemIndex());
    // Had the target kept its hook, this message would make it one item longer than the source.
    TesselDll::Report(TesselDll::HookReport::LEVEL_ERROR, "nobody listens");
    EXPECT_EQ(source.GetItemCount(), target.GetItemCount());
}

TEST(Copy, SelfAssignmentChangesNothing) {
    RunJournal report("self");
    BuildNightBatch(report);
    report.OpenItem("o", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    report.HookToTesselDll(true);
    const std::string before = TextOf(report);
    RunJournal& alias = report;
    report = alias;
    EXPECT_EQ(before, TextOf(report));
    // The seven built items take indexes 0 to 6, so "o" is item 7 and must still be open.
    EXPECT_EQ(7, report.GetCurrentItemIndex());
    TesselDll::Report(TesselDll::HookReport::LEVEL_WARNING, "still hooked");
    EXPECT_EQ(9, report.GetItemCount());
}
