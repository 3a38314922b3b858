// Seeded random reports through the library's walks and the reference walks:
// every observable result must be the same.
#include "RandomReport.h"
#include "ReferenceWalks.h"
#include "views/OMFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using L = LogItem;

struct FullRow {
    ItemRow row;
    int idx, errors, warnings;
    bool operator==(const FullRow& o) const {
        return row == o.row && idx == o.idx && errors == o.errors && warnings == o.warnings;
    }
};

std::vector<FullRow> Everything(RunJournal& report) {
    std::vector<FullRow> rows;
    for (int i = -1; i < report.GetItemCount(); ++i) {
        LogItem& item = report.GetItem(i);
        rows.push_back({{LogItemAccess::ParentIdx(item), item.GetType(), item.GetStatus(),
                         item.GetSaved(), item.GetDescr()},
                        LogItemAccess::Idx(item),
                        item.GetErrorCount(),
                        item.GetWarningCount()});
    }
    rows.push_back(
        {{report.GetCurrentItemIndex(), L::UNKNOWN, L::INFO, L::NONE, "cursor"}, 0, 0, 0});
    return rows;
}

std::string Text(const CString& text) {
    return std::string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

} // namespace

TEST(Differential, LibraryWalksMatchTheReference) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomReport random(seed);
        RunJournal source("Root");
        random.Fill(source, 1 + random.Below(seed % 4 == 0 ? 400 : 60));
        const int count = source.GetItemCount();

        // Refresh of the root or of any item, on two equal copies.
        RunJournal mine(source), theirs(source);
        const int target = random.Below(count + 1) - 1;
        EXPECT_TRUE(mine.GetItem(target).Refresh());
        EXPECT_TRUE(reference::Refresh(theirs.GetItem(target)));
        ASSERT_EQ(Everything(theirs), Everything(mine));

        // Text forms, before and after the roll-up, at any minimum status and depth.
        for (RunJournal* report : {&source, &mine}) {
            const int item = random.Below(count + 1) - 1;
            const L::Status minStatus = L::Status(random.Below(5) - 1);
            const int depth = random.Below(7) - 3;
            CString a("prefix "), b("prefix ");
            report->GetItem(item).GetTextForm(a, minStatus, depth);
            reference::TextForm(report->GetItem(item), b, minStatus, depth);
            ASSERT_EQ(Text(b), Text(a));
        }

        // The OM version, into an empty report and into one that holds items.
        for (bool prefilled : {false, true}) {
            RunJournal outA("old"), outB("old");
            if (prefilled) {
                RandomReport fill(seed * 7919u);
                fill.Fill(outA, 20);
                RandomReport same(seed * 7919u);
                same.Fill(outB, 20);
            }
            RunJournal before(source);
            EXPECT_TRUE(source.CreateOMVersion(outA));
            const bool activeA = &RunJournal::GetActive() == &outA;
            RunJournal marker; // becomes active, so each build shows its own effect
            reference::CreateOMVersion(before, outB);
            const bool activeB = &RunJournal::GetActive() == &outB;
            ASSERT_EQ(Everything(outB), Everything(outA));
            EXPECT_EQ(activeB, activeA);
            EXPECT_EQ(Everything(before), Everything(source)); // the source is only read
        }

        // The export, byte for byte.
        _NET_RunJournal records(source);
        reference::Export expected = reference::MakeExport(source);
        EXPECT_EQ(expected.success, records.m_Success);
        ASSERT_EQ(expected.count, records.m_ItemCount);
        EXPECT_EQ(0, std::memcmp(expected.records.get(), records.m_pItems,
                                 sizeof(_NET_LogItem) * static_cast<std::size_t>(expected.count)));
    }
}
