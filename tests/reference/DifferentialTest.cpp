// Seeded random reports through the library's walks and the reference walks:
// every observable result must be the same.
#include "ReferenceWalks.h"
#include "views/OMFixtures.h"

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
