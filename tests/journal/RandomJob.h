// A seeded random job: one public call of the report per step, of every
// kind that changes a report. The same seed gives the same calls, step by
// step, so a job can be run again to any step.
#pragma once

#include "report/RunJournal.h"
#include "tessel/TesselDll.h"

#include <random>
#include <string>

class RandomJob {
public:
    explicit RandomJob(unsigned seed) : m_Random(seed) {}

    void Step(RunJournal& report) {
        using L = LogItem;
        const int count = report.GetItemCount();
        const L::Type type = L::Type(Below(13));
        const L::Status status = L::Status(Below(3));
        const L::Saved saved = L::Saved(Below(3));
        switch (Below(40)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            report.OpenItem(Name(), type, status, saved);
            break;
        case 6:
        case 7:
        case 8:
            report.AddItem(Below(count + 1) - 1, Name(), type, status, saved);
            break;
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
            report.CloseItem();
            break;
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            report.AddMsg(Name(), status, type);
            break;
        case 22:
        case 23:
            report.TesselDllReportCallback(TesselDll::HookReport::Level(Below(3)), "companion");
            break;
        case 24:
        case 25:
        case 26:
        case 27: {
            LogItem& item = report.GetItem(Below(count + 1) - 1);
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
            break;
        }
        case 28:
        case 29:
            report.GetItem(Below(count + 1) - 1).Refresh();
            break;
        case 30:
            // Assignment into a stored item, of a changed copy of itself, so
            // that the tree keeps its shape.
            if (count > 0) {
                const int idx = Below(count);
                LogItem copy = report.GetItem(idx);
                copy.SetDescr(Name());
                report.GetItem(idx) = copy;
            }
            break;
        case 31:
            report.OpenShortenedItem(Name(), Name() + Name(), type, status, saved);
            break;
        case 32:
            if (Below(10) == 0)
                report.Clear();
            break;
        default:
            report.Info(Name(), L::UNKNOWN);
            break;
        }
    }

private:
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_Random); }
    std::string Name() {
        static const char* const names[] = {"Front", "Back", "Sleeve", "batch1", "x", ""};
        std::string name = names[Below(6)];
        if (Below(8) == 0)
            name += std::string(static_cast<std::size_t>(Below(30)), 'n'); // may be shortened
        return name;
    }

    std::mt19937 m_Random;
};
