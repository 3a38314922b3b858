// Seeded random reports: Fill builds one through the host operations and the
// setters (the differential and format tests' source of reports); Step makes
// one public call of every kind that changes a report, for the journal tests
// that run a job again to any step. The same seed gives the same calls.
#pragma once

#include "report/RunJournal.h"
#include "tessel/TesselDll.h"

#include <cstdint>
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
                if (count > 0)
                    ChangeItem(report.GetItem(Below(count)), type, status, saved);
                break;
            case 7:
                if (OneIn(4))
                    while (report.CloseItem()) {
                    }
                break;
            }
        }
    }

    // One call of every kind that changes a report, its values within their
    // enumerations.
    void Step(RunJournal& report) {
        const int count = report.GetItemCount();
        const L::Type type = L::Type(Below(13));
        const L::Status status = L::Status(Below(3));
        const L::Saved saved = L::Saved(Below(3));
        const int choice = Below(40);
        if (choice < 6) {
            report.OpenItem(Name(), type, status, saved);
        } else if (choice < 9) {
            report.AddItem(Below(count + 1) - 1, Name(), type, status, saved);
        } else if (choice < 14) {
            report.CloseItem();
        } else if (choice < 22) {
            report.AddMsg(Name(), status, type);
        } else if (choice < 24) {
            report.TesselDllReportCallback(TesselDll::HookReport::Level(Below(3)), "companion");
        } else if (choice < 28) {
            ChangeItem(report.GetItem(Below(count + 1) - 1), type, status, saved);
        } else if (choice < 30) {
            report.GetItem(Below(count + 1) - 1).Refresh();
        } else if (choice == 30) {
            // Assignment into a stored item, of a changed copy of itself, so
            // that the tree keeps its shape.
            if (count > 0) {
                const int idx = Below(count);
                LogItem copy = report.GetItem(idx);
                copy.SetDescr(Name());
                report.GetItem(idx) = copy;
            }
        } else if (choice == 31) {
            report.OpenShortenedItem(Name(), Name() + Name(), type, status, saved);
        } else if (choice == 32) {
            if (OneIn(10))
                report.Clear();
        } else if (choice == 33) {
            report.GetItem(Below(count + 1) - 1).SetField(Key(), FieldValue());
        } else if (choice == 34) {
            report.Warning(Name(), type, {{Key(), FieldValue()}, {Key(), FieldValue()}});
        } else {
            report.Info(Name(), L::UNKNOWN);
        }
    }

    // A few keys, so that fields are set again as often as new.
    std::string Key() {
        static const char* const keys[] = {"points", "gap_mm", "rj.format", "ok", "", "host"};
        return keys[Below(6)];
    }
    // A value of any kind: integers at the ends of the range, reals,
    // booleans, texts with a NUL or bytes that are not UTF-8.
    runjournal::FieldValue FieldValue() {
        switch (Below(4)) {
        case 0:
            return OneIn(4) ? INT64_MIN : OneIn(3) ? INT64_MAX : Below(1000) - 500;
        case 1:
            return 0.01 * Below(100) - 0.3;
        case 2:
            return OneIn(2);
        default:
            return Name() + (OneIn(4) ? std::string("\xff\xfe", 2) : std::string());
        }
    }

private:
    // One setter of `item`, with a random value.
    void ChangeItem(LogItem& item, L::Type type, L::Status status, L::Saved saved) {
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
        default:
            item.SetDescr(Name());
            break;
        }
    }

    std::mt19937 m_Random;
    bool m_CursorOnly;
};
