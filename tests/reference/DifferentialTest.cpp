// Seeded random reports through the library's walks and the reference
// model: every observable result must be the same.
#include "oracle/ReportModel.h"
#include "report/LogItemAccess.h"
#include "report/RunJournal.h"
#include "views/NetRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using L = LogItem;

class RandomReport {
public:
    // With `cursorOnly` every item goes below the open item or, for a
    // message, below an item of the open path, so that the items stand in
    // depth-first order; otherwise AddItem also names any parent.
    explicit RandomReport(unsigned seed, bool cursorOnly = false)
        : m_Random(seed), m_CursorOnly(cursorOnly) {}

    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_Random); }
    bool OneIn(int n) { return Below(n) == 0; }

    // Enumerated values mostly, sometimes values outside the enumeration.
    int Value(int enumerators) { return OneIn(12) ? Below(40) - 20 : Below(enumerators); }

    std::string Name() {
        static const char* const names[] = {"Front",  "front",  "FRONT",  "Back", "Sleeve",
                                            "sleeve", "batch1", "Batch1", "x",    ""};
        std::string name = names[Below(10)];
        if (OneIn(10))
            name += std::string(1, '\0') + names[Below(10)]; // a NUL inside
        if (OneIn(10))
            name += std::string(static_cast<std::size_t>(Below(30)), 'n'); // may be over-long
        return name;
    }

    // A report built through the host operations, then changed by setters.
    void Fill(RunJournal& report, int steps) {
        for (int step = 0; step < steps; ++step) {
            const L::Type type = L::Type(Value(13));
            const L::Status status = L::Status(Value(3));
            const L::Saved saved = L::Saved(Value(3));
            const int count = report.GetItemCount();
            switch (Below(8)) {
            case 0:
            case 1:
                report.OpenItem(Name(), type, status, saved);
                break;
            case 2:
                if (m_CursorOnly)
                    report.AddItem(Name(), type, status, saved);
                else
                    report.AddItem(Below(count + 1) - 1, Name(), type, status, saved);
                break;
            case 3:
                report.CloseItem();
                break;
            case 4:
            case 5:
                report.AddMsg(Name(), status, type);
                break;
            case 6:
                if (count > 0) {
                    LogItem& item = report.GetItem(Below(count));
                    switch (Below(4)) {
                    case 0:
                        item.SetType(type);
                        break;
                    case 1:
                        item.SetStatus(status);
                        break;
                    case 2:
                        item.SetSaved(saved);
                        break;
                    case 3:
                        item.SetDescr(Name());
                        break;
                    }
                }
                break;
            case 7:
                if (OneIn(4))
                    while (report.CloseItem()) {
                    }
                break;
            }
        }
    }

private:
    std::mt19937 m_Random;
    bool m_CursorOnly;
};

std::string Text(const CString& text) {
    return std::string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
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

        // The OM version, into an empty report and into one that holds items.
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

        // The export, byte for byte.
        _NET_RunJournal records(source);
        const ExportState expectedExport = ExpectExport(sourceState);
        EXPECT_EQ(expectedExport.success, records.m_Success);
        ASSERT_EQ(expectedExport.records.size(), static_cast<std::size_t>(records.m_ItemCount));
        EXPECT_EQ(0, std::memcmp(expectedExport.records.data(), records.m_pItems,
                                 sizeof(_NET_LogItem) * expectedExport.records.size()));
    }
}
