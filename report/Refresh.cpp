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
#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportLock.h"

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

// What an open item of the walk has gathered so far: its own share and
// what its finished sub-items handed up.
struct Gathered {
    LogItem* item;
    std::int32_t idx;
    std::int32_t errors, warnings;
    bool fatal, warning; // a finished sub-item ended FATAL, WARNING

    Gathered(LogItem& of, std::int32_t at) : item(&of), idx(at), fatal(false), warning(false) {
        const bool message = of.GetType() == LogItem::MESSAGE;
        errors = message && of.GetStatus() == LogItem::FATAL ? 1 : 0;
        warnings = message && of.GetStatus() == LogItem::WARNING ? 1 : 0;
    }
    // The item's final status.
    LogItem::Status Status() const {
        const LogItem::Status status = item->GetStatus();
        if (fatal)
            return LogItem::FATAL;
        return warning && status != LogItem::FATAL ? LogItem::WARNING : status;
    }
    void Take(const Gathered& sub) {
        const LogItem::Status status = sub.Status();
        fatal = fatal || status == LogItem::FATAL;
        warning = warning || status == LogItem::WARNING;
        errors += sub.errors;
        warnings += sub.warnings;
    }
    // Writes what was gathered into the item, field by field, only where it
    // differs, so that rolling up a report again dirties no memory.
    void Store() const {
        const LogItem::Status status = Status();
        if (item->GetStatus() != status)
            LogItemAccess::StatusOf(*item) = status;
        if (item->GetErrorCount() != errors)
            LogItemAccess::ErrorCount(*item) = errors;
        if (item->GetWarningCount() != warnings)
            LogItemAccess::WarningCount(*item) = warnings;
    }
};

// The branch below `top` (the item itself or a detached copy of it, with
// index topIdx) of a report in depth-first order, in one forward pass. The
// walk's open items are the last in-order item read and its ancestors down
// to the top; an item is final when the walk leaves its branch, and hands
// its status and counts to its parent then. Open items gather on a stack of
// fixed size here; a branch deeper than that goes on with the items
// themselves as the open items' store. Nothing is allocated, so nothing can
// fail half way.
void RollUpInIndexOrder(ItemArray& items, const std::vector<std::int32_t>& sideItems, LogItem& top,
                        std::int32_t topIdx) {
    auto at = [&](std::int32_t idx) -> LogItem& {
        return idx == topIdx ? top : items[static_cast<std::size_t>(idx)];
    };
    const std::size_t kDepth = 128;
    alignas(Gathered) unsigned char stackBytes[kDepth * sizeof(Gathered)];
    Gathered* const open = reinterpret_cast<Gathered*>(stackBytes);
    std::size_t depth = 0;
    ::new (static_cast<void*>(&open[depth++])) Gathered(top, topIdx);
    bool inPlace = false;       // past the stack: the items gather for themselves
    std::int32_t last = topIdx; // the deepest open item, once in place
    auto closeDownTo = [&](std::int32_t parentIdx) {
        if (!inPlace) {
            while (depth > 1 && open[depth - 1].idx != parentIdx) {
                const Gathered& done = open[--depth];
                done.Store();
                open[depth - 1].Take(done);
            }
            return;
        }
        while (last > parentIdx) {
            LogItem& done = at(last);
            last = LogItemAccess::ParentIdx(done);
            LiftBy(at(last), done);
        }
    };
    auto goInPlace = [&] {
        for (std::size_t k = 0; k < depth; ++k) {
            const Gathered& frame = open[k];
            frame.Store();
        }
        last = open[depth - 1].idx;
        inPlace = true;
    };
    const std::size_t first = topIdx < 0 ? 0 : static_cast<std::size_t>(topIdx) + 1;
    auto nextSide =
        std::lower_bound(sideItems.begin(), sideItems.end(), static_cast<std::int32_t>(first));
    items.VisitFrom(first, [&](LogItem& item) {
        const std::int32_t parentIdx = LogItemAccess::ParentIdx(item);
        const std::int32_t idx = LogItemAccess::Idx(item);
        if (nextSide != sideItems.end() && *nextSide == idx) {
            ++nextSide;
            if (parentIdx < topIdx)
                return true; // outside the branch
            // It has no sub-items; its parent is an open item.
            const Gathered side(item, idx);
            side.Store();
            if (inPlace) {
                LiftBy(at(parentIdx), item);
                return true;
            }
            std::size_t k = depth - 1;
            while (k > 0 && open[k].idx != parentIdx)
                --k;
            open[k].Take(side);
            return true;
        }
        if (parentIdx < topIdx)
            return false; // past the branch
        closeDownTo(parentIdx);
        if (!inPlace && depth == kDepth)
            goInPlace();
        if (inPlace) {
            TakeOwnShare(item);
            last = idx;
        } else {
            ::new (static_cast<void*>(&open[depth++])) Gathered(item, idx);
        }
        return true;
    });
    closeDownTo(topIdx);
    if (!inPlace)
        open[0].Store();
}

// Tells the report's journal that `item` rolled up the branch below `top`:
// the item stored at that index, or a copy.
void NoteRefresh(RunJournal& report, const LogItem& item, std::int32_t top) {
    if (runjournal::journal::ReportJournal* journal = LogItemAccess::Journal(report))
        journal->Refreshed(top, LogItemAccess::StoringReport(item) != &report);
}

} // namespace

bool LogItem::Refresh() {
    const ReportLock lock(LogItemAccess::Report(*this));
    if (LogItemAccess::Report(*this) == nullptr)
        return false;
    ItemArray& items = LogItemAccess::Items(*LogItemAccess::Report(*this));
    const std::int32_t count = LogItemAccess::Report(*this)->GetItemCount();
    // The branch holds the items below index LogItemAccess::Idx(*this); this item may also be a
    // detached copy, so its own sub-items lift this object, not the array's.
    const std::int32_t top = LogItemAccess::Idx(*this);
    if (top != ROOT_ITEM_IDX && (top < 0 || top >= count)) {
        TakeOwnShare(*this); // no item of the report hangs below this index
        NoteRefresh(*LogItemAccess::Report(*this), *this, top);
        return true;
    }
    if (LogItemAccess::DepthFirst(*LogItemAccess::Report(*this))) {
        RollUpInIndexOrder(items, LogItemAccess::SideItems(*LogItemAccess::Report(*this)), *this,
                           top);
        NoteRefresh(*LogItemAccess::Report(*this), *this, top);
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
        NoteRefresh(*LogItemAccess::Report(*this), *this, top);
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
    NoteRefresh(*LogItemAccess::Report(*this), *this, top);
    return true;
}
