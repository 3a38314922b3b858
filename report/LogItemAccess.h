// Field access for the library's own tree walkers (not installed).
//
// LogItem keeps its report pointer, indices and counts to itself; the walkers
// of the report and its views reach them, and the report's item array,
// through this one friend.
#pragma once

#include "report/BlockArrayImpl.h"
#include "report/LogItem.h"
#include "report/RunJournal.h"

#include <cstdint>

using ItemArray = runjournal::BlockArray<LogItem>;

struct LogItemAccess {
    static RunJournal* Report(const LogItem& item) { return item.m_pReport; }
    static std::int32_t ParentIdx(const LogItem& item) { return item.m_ParentIdx; }
    static std::int32_t Idx(const LogItem& item) { return item.m_Idx; }
    static std::int32_t& ErrorCount(LogItem& item) { return item.m_ErrorCount; }
    static std::int32_t& WarningCount(LogItem& item) { return item.m_WarningCount; }
    static int OMLevel(LogItem::Type type) { return LogItem::GetOMLevel(type); }
    // The report's item array; position i holds the item with index i.
    static ItemArray& Items(RunJournal& report) { return report.m_Items; }
    static const ItemArray& Items(const RunJournal& report) { return report.m_Items; }
    // Whether the report's items stand in depth-first order apart from its
    // side items: leaving those out, each item comes after the whole branch
    // of every earlier sub-item of its parent, so a branch is a run of
    // consecutive indices starting at its top item. A side item has no
    // sub-items; it lies inside the run of a branch of its parent's, or
    // after it, and is visited among its parent's sub-items by index.
    static bool DepthFirst(const RunJournal& report) { return report.m_DepthFirst; }
    // The indices of the side items, ascending.
    static const std::vector<std::int32_t>& SideItems(const RunJournal& report) {
        return report.m_SideItemIdx;
    }
};
