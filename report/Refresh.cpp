// Status roll-up.
//
// Every parent index is smaller than its item's own index (the report admits
// no other), so a branch is rolled up without recursion in two passes: one
// forward pass gives each item its own share, from its status as it stands
// on entry, and one backward pass hands each item's final status and counts
// to its parent after all of the item's own sub-items have done so to it.
// The lifts commute, so the result equals that of a depth-first walk.
#include "report/LogItemAccess.h"
#include "report/ReportLock.h"

#include <vector>

namespace {

void TakeOwnShare(LogItem& item) {
    const bool message = item.GetType() == LogItem::MESSAGE;
    LogItemAccess::ErrorCount(item) = message && item.GetStatus() == LogItem::FATAL ? 1 : 0;
    LogItemAccess::WarningCount(item) = message && item.GetStatus() == LogItem::WARNING ? 1 : 0;
}

void LiftBy(LogItem& parent, LogItem& sub) {
    if (sub.GetStatus() == LogItem::FATAL)
        parent.SetStatus(LogItem::FATAL);
    else if (sub.GetStatus() == LogItem::WARNING && parent.GetStatus() != LogItem::FATAL)
        parent.SetStatus(LogItem::WARNING);
    LogItemAccess::ErrorCount(parent) += LogItemAccess::ErrorCount(sub);
    LogItemAccess::WarningCount(parent) += LogItemAccess::WarningCount(sub);
}

} // namespace

bool LogItem::Refresh() {
    const ReportLock lock(m_pReport);
    if (m_pReport == nullptr)
        return false;
    LogItem* items = LogItemAccess::Items(*m_pReport);
    const std::int32_t count = m_pReport->GetItemCount();
    // The branch holds the items below index m_Idx; this item may also be a
    // detached copy, so its own sub-items lift this object, not the array's.
    const std::int32_t top = m_Idx;
    auto parentOf = [&](std::int32_t i) -> LogItem& {
        std::int32_t p = items[i].m_ParentIdx;
        return p == top ? *this : items[p];
    };

    if (top == ROOT_ITEM_IDX) {
        // Every item descends from the root.
        TakeOwnShare(*this);
        for (std::int32_t i = 0; i < count; ++i)
            TakeOwnShare(items[i]);
        for (std::int32_t i = count - 1; i >= 0; --i)
            LiftBy(parentOf(i), items[i]);
        return true;
    }
    if (top < 0 || top >= count) {
        TakeOwnShare(*this); // no item of the report hangs below this index
        return true;
    }
    // Allocated before anything is written, so that a failure changes nothing.
    std::vector<bool> inBranch(static_cast<std::size_t>(count - top), false);
    auto member = [&](std::int32_t i) { return inBranch[static_cast<std::size_t>(i - top)]; };
    TakeOwnShare(*this);
    for (std::int32_t i = top + 1; i < count; ++i) {
        std::int32_t p = items[i].m_ParentIdx;
        if (p == top || (p > top && member(p))) {
            inBranch[static_cast<std::size_t>(i - top)] = true;
            TakeOwnShare(items[i]);
        }
    }
    for (std::int32_t i = count - 1; i > top; --i) {
        if (member(i))
            LiftBy(parentOf(i), items[i]);
    }
    return true;
}
