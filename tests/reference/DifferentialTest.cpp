// Seeded random reports through the library's walks and the reference
// model: every observable result must be the same.
#include "JournalCheck.h"
#include "RandomReport.h"
#include "TempDir.h"
#include "oracle/ReportModel.h"
#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"
#include "views/NetRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using L = LogItem;

std::string Text(const CString& text) {
    return std::string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

// The OM version of `source`, into an empty report and into one that holds
// items, and its export, byte for byte, against the reference model's.
void ExpectOMVersionAndExport(RunJournal& source, unsigned seed) {
    const ReportState sourceState = StateOf(source);
    for (bool prefilled : {false, true}) {
        RunJournal out("old");
        if (prefilled)
            RandomReport(seed * 7919u).Fill(out, 20);
        ReportState expectedOut = StateOf(out);
        RunJournal marker; // becomes active, so the build shows its own effect
        ActiveReport active = &marker;
        ExpectOMVersion(sourceState, expectedOut, active);
        EXPECT_TRUE(source.CreateOMVersion(out));
        ASSERT_EQ("", FirstDifference(expectedOut, StateOf(out)));
        EXPECT_EQ(active, &RunJournal::GetActive());
        EXPECT_EQ("", FirstDifference(sourceState, StateOf(source))); // only read
    }
    _NET_RunJournal records(source);
    const ExportState expectedExport = ExpectExport(sourceState);
    EXPECT_EQ(expectedExport.success, records.m_Success);
    ASSERT_EQ(expectedExport.records.size(), static_cast<std::size_t>(records.m_ItemCount));
    EXPECT_EQ(0, std::memcmp(expectedExport.records.data(), records.m_pItems,
                             sizeof(_NET_LogItem) * expectedExport.records.size()));
}

} // namespace

// Each seed builds two reports: one with items anywhere, walked through an
// index of sub-items, and one built through the cursor, walked in index order.
TEST(Differential, LibraryWalksMatchTheReference) {
    for (unsigned run = 0; run < 800; ++run) {
        const unsigned seed = 1 + run / 2;
        const bool cursorOnly = run % 2 == 1;
        SCOPED_TRACE("seed " + std::to_string(seed) + (cursorOnly ? ", cursor only" : ""));
        RandomReport random(seed, cursorOnly);
        RunJournal source("Root");
        random.Fill(source, 1 + random.Below(seed % 4 == 0 ? 400 : 60));
        const int count = source.GetItemCount();
        if (cursorOnly) {
            ASSERT_TRUE(LogItemAccess::DepthFirst(source));
        }

        // Refresh of the root or of any item.
        RunJournal mine(source);
        ReportState expected = StateOf(mine);
        const int target = random.Below(count + 1) - 1;
        ExpectRefresh(expected, expected.At(target), target);
        EXPECT_TRUE(mine.GetItem(target).Refresh());
        ASSERT_EQ("", FirstDifference(expected, StateOf(mine)));

        // Text forms, before and after the roll-up, at any minimum status and depth.
        for (RunJournal* report : {&source, &mine}) {
            const int item = random.Below(count + 1) - 1;
            const L::Status minStatus = L::Status(random.Below(5) - 1);
            const int depth = random.Below(7) - 3;
            CString text("prefix ");
            report->GetItem(item).GetTextForm(text, minStatus, depth);
            const ReportState state = StateOf(*report);
            ASSERT_EQ("prefix " + ExpectTextForm(state, state.At(item), item, minStatus, depth),
                      Text(text));
        }

        ExpectOMVersionAndExport(source, seed);
    }
}

// Objects and messages drawn from many names, so that one OM parent gathers
// dozens of distinct sub-items (the OM builder looks those up instead of
// scanning them), with containers and equal items among them at any point;
// some names changed afterwards to over-long ones.
TEST(Differential, WideParentsMatchTheReference) {
    const L::Type types[] = {L::FILE, L::MARKER,     L::MODEL, L::PIECE,    L::DIGITIZE_DATA,
                             L::SIZE, L::RULE_TABLE, L::ROOT,  L::ACTIVITY, L::MESSAGE};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomReport random(seed);
        RunJournal source("Root");
        auto name = [&] {
            std::string text = "name" + std::to_string(random.Below(40));
            if (random.OneIn(3))
                text[0] = 'N';
            return text;
        };
        for (int step = 0, steps = 200 + random.Below(600); step < steps; ++step) {
            const L::Type type = types[random.Below(random.OneIn(3) ? 10 : 4)];
            const L::Status status = L::Status(random.Below(3));
            const L::Saved saved = L::Saved(random.Below(3));
            const int count = source.GetItemCount();
            switch (random.Below(6)) {
            case 0:
                source.OpenItem(name(), type, status, saved);
                break;
            case 1:
                if (source.GetCurrentItemIndex() != -1 && random.OneIn(2))
                    source.CloseItem();
                break;
            case 2:
                source.AddMsg(name(), status, type);
                break;
            case 3:
                if (count > 0 && random.OneIn(20))
                    source.GetItem(random.Below(count)).SetDescr(name() + std::string(20, 'n'));
                break;
            default:
                source.AddItem(random.Below(count + 1) - 1, name(), type, status, saved);
                break;
            }
        }
        ExpectOMVersionAndExport(source, seed);
    }
}

TEST(Differential, AJournalReplaysEveryReportExactly) {
    TempDir dir;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomReport random(seed);
        const std::string path = dir.File("seed" + std::to_string(seed) + ".rjl");
        RunJournal source("Root");
        // Started on an empty report or one built part way.
        const bool early = random.OneIn(2);
        if (early)
            source.StartJournal(path);
        random.Fill(source, 1 + random.Below(seed % 4 == 0 ? 400 : 60));
        if (!early)
            source.StartJournal(path);
        random.Fill(source, random.Below(60));
        const int count = source.GetItemCount();
        source.GetItem(random.Below(count + 1) - 1).Refresh();
        if (random.OneIn(3)) {
            RunJournal other("other");
            random.Fill(other, random.Below(30));
            other.CreateOMVersion(source);
        }
        random.Fill(source, random.Below(10));
        if (random.OneIn(2))
            source.StopJournal();
        RunJournal loaded = RunJournal::LoadJournal(path);
        ASSERT_EQ("", JournalDifference(source, loaded));
    }
}
