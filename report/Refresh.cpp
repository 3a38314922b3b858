// Status roll-up.
//
// Every parent index is smaller than its item's own index (the report admits
// no other), so a branch is rolled up without recursion. Each item takes its
// own share, from its status as it stands on entry; then each item hands its
// final status and counts to its parent once all of the item's own
// sub-items have done so to it. The lifts commute, so the result equals that
// of a depth-first walk.
//
// A report in depth-first order is rolled up in one forward pass: an item is
// final when the walk leaves its branch, and a side item, which has no
// sub-items, lifts its parent at once. Any other report takes two passes: a
// forward one giving every item its share, and a backward one handing the
// shares up.
#include "report/LogItemAccess.h"
#include "report/ReportLock.h"
#include "report/ReportObservers.h"

#include <algorithm>
#include <vector>

namespace {

void TakeOwnShare(LogItem& item) {
    const bool message = item.GetType() == LogItem::MESSAGE;
    LogItemAccess::ErrorCount(item) = message && item.GetStatus() == LogItem::FATAL ? 1 : 0;
    LogItemAccess::WarningCount(item) = message && item.GetStatus() == LogItem::WARNING ? 1 : 0;
}

void LiftBy(LogItem& parent, const LogItem& sub) {
    // Written directly: Refresh is recorded once, as a whole, not item by item.
    if (sub.GetStatus() == LogItem::FATAL)
        LogItemAccess::StatusOf(parent) = LogItem::FATAL;
    else if (sub.GetStatus() == LogItem::WARNING && parent.GetStatus() != LogItem::FATAL)
        LogItemAccess::StatusOf(parent) = LogItem::WARNING;
    LogItemAccess::ErrorCount(parent) += sub.GetErrorCount();
    LogItemAccess::WarningCount(parent) += sub.GetWarningCount();
}

// The branch below `top` (the item itself or a detached copy of it, with
// index topIdx) of a report in depth-first order, in one forward pass. The
// walk's open items are the last in-order item read and its ancestors down
// to the top; an item is final, and lifts its parent, when the walk leaves
// its branch. Nothing is allocated, so nothing can fail half way.
void RollUpInIndexOrder(ItemArray& items, const std::vector<std::int32_t>& sideItems, LogItem& top,
                        std::int32_t topIdx) {
    auto at = [&](std::int32_t idx) -> LogItem& {
        return idx == topIdx ? top : items[static_cast<std::size_t>(idx)];
    };
    std::int32_t last = topIdx; // the deepest open item
    auto closeDownTo = [&](std::int32_t parentIdx) {
        while (last > parentIdx) {
            LogItem& done = at(last);
            last = LogItemAccess::ParentIdx(done);
            LiftBy(at(last), done);
        }
    };
    TakeOwnShare(top);
    const std::size_t first = topIdx < 0 ? 0 : static_cast<std::size_t>(topIdx) + 1;
    auto nextSide =
        std::lower_bound(sideItems.begin(), sideItems.end(), static_cast<std::int32_t>(first));
    items.VisitFrom(first, [&](LogItem& item) {
        const std::int32_t parentIdx = LogItemAccess::ParentIdx(item);
        if (nextSide != sideItems.end() && *nextSide == LogItemAccess::Idx(item)) {
            ++nextSide;
            if (parentIdx >= topIdx) { // in the branch; its parent is open
                TakeOwnShare(item);
                LiftBy(at(parentIdx), item);
            }
            return true;
        }
        if (parentIdx < topIdx)
            return false; // past the branch
        closeDownTo(parentIdx);
        TakeOwnShare(item);
        last = LogItemAccess::Idx(item);
        return true;
    });
    closeDownTo(topIdx);
}

} // namespace

bool LogItem::Refresh() {
    const ReportLock lock(m_pReport);
    if (m_pReport == nullptr)
        return false;
    ItemArray& items = LogItemAccess::Items(*m_pReport);
    const std::int32_t count = m_pReport->GetItemCount();
    // The branch holds the items below index m_Idx; this item may also be a
    // detached copy, so its own sub-items lift this object, not the array's.
    const std::int32_t top = m_Idx;
    if (top != ROOT_ITEM_IDX && (top < 0 || top >= count)) {
        TakeOwnShare(*this); // no item of the report hangs below this index
        ReportObservers::NoteRefresh(*this);
        return true;
    }
    if (LogItemAccess::DepthFirst(*m_pReport)) {
        RollUpInIndexOrder(items, LogItemAccess::SideItems(*m_pReport), *this, top);
        ReportObservers::NoteRefresh(*this);
        return true;
    }
    auto parentOf = [&](std::int32_t i) -> LogItem& {
        std::int32_t p = items[i].m_ParentIdx;
        return p == top ? *this : items[p];
    };

    if (top == ROOT_ITEM_IDX) {
        // Every item descends from the root.
        TakeOwnShare(*this);
        items.VisitFrom(0, [](LogItem& item) {
            TakeOwnShare(item);
            return true;
        });
        for (std::int32_t i = count - 1; i >= 0; --i)
            LiftBy(parentOf(i), items[i]);
        ReportObservers::NoteRefresh(*this);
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
    ReportObservers::NoteRefresh(*this);
    return true;
}
