// Seeded random reports built through the host operations and the setters:
// the differential tests' source of reports.
#pragma once

#include "report/RunJournal.h"

#include <random>
#include <string>

class RandomReport {
    using L = LogItem;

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
