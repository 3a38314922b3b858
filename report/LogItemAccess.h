// Field access for the library's own tree walkers (not installed).
//
// LogItem keeps its report pointer, indices and counts to itself; the walkers
// of the report and its views reach them, and the report's item array,
// through this one friend.
#pragma once

#include "report/LogItem.h"
#include "report/RunJournal.h"

#include <cstdint>

struct LogItemAccess {
    static RunJournal* Report(const LogItem& item) { return item.m_pReport; }
    static std::int32_t ParentIdx(const LogItem& item) { return item.m_ParentIdx; }
    static std::int32_t Idx(const LogItem& item) { return item.m_Idx; }
    static std::int32_t& ErrorCount(LogItem& item) { return item.m_ErrorCount; }
    static std::int32_t& WarningCount(LogItem& item) { return item.m_WarningCount; }
    static int OMLevel(LogItem::Type type) { return LogItem::GetOMLevel(type); }
    // The report's item array; position i holds the item with index i.
    static LogItem* Items(RunJournal& report) { return report.m_Items.data(); }
    static const LogItem* Items(const RunJournal& report) { return report.m_Items.data(); }
    // The index under which `report` stores `item`, or RunJournal::kNotStored.
    static int PositionOf(const RunJournal& report, const LogItem& item) {
        return report.PositionOf(&item);
    }
    static void SetTimes(RunJournal& report, int idx, ItemTimes times) {
        report.SetItemTimes(idx, times);
    }
};
