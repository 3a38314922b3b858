// The whole-tree walks keep their own stacks: a chain of a million nested
// items (RJ_TEST_CHAIN_DEPTH, fewer under the sanitizers) is refreshed,
// printed, rebuilt as an OM version and exported.
#include "report/RunJournal.h"
#include "views/NetRecords.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(DeepChain, MillionNestedItems) {
    const int depth = RJ_TEST_CHAIN_DEPTH;
    RunJournal report("deep");
    for (int i = 0; i < depth; ++i)
        report.OpenItem(i % 2 ? "a" : "f", i % 2 ? LogItem::ACTIVITY : LogItem::FILE, LogItem::INFO,
                        LogItem::NONE);
    report.Warning("at the bottom", LogItem::UNKNOWN);

    ASSERT_TRUE(report.GetItem(-1).Refresh());
    EXPECT_EQ(1, report.GetItem(-1).GetWarningCount());
    EXPECT_EQ(LogItem::WARNING, report.GetItem(0).GetStatus());
    EXPECT_EQ(1, report.GetItem(depth / 2).GetWarningCount());

    // A depth far below zero keeps every line unindented, so the text stays linear.
    CString text;
    report.GetItem(-1).GetTextForm(text, LogItem::WARNING, -2 * depth);
    EXPECT_EQ(std::string("deep \nFILE: f \nACTIVITY: a \n"),
              std::string(text.GetString()).substr(0, 28));
    EXPECT_NE(nullptr, std::strstr(text.GetString(), "WARNING: at the bottom \n"));

    // Nested equal files merge into one; the warning lands below it.
    RunJournal om;
    ASSERT_TRUE(report.CreateOMVersion(om));
    ASSERT_EQ(2, om.GetItemCount());
    EXPECT_EQ("at the bottom", om.GetItem(1).GetDescr());

    _NET_RunJournal records(report);
    EXPECT_FALSE(records.m_Success);
    EXPECT_EQ(3, records.m_ItemCount);
}
