// Depth-first walks of one branch of a report (not installed).
//
// VisitBranch visits the branch below the item with index `idx`: each item
// before its sub-items, sub-items in ascending index order, on a stack of its
// own instead of the call stack. `visit(sub, state)` gets a copy of the state
// of `sub`'s parent (`state` for the sub-items of `idx`), may change it into
// the state for `sub`'s own sub-items, and returns whether to visit them.
//
// A report built through the cursor stands in depth-first order apart from
// its side items (see LogItemAccess::DepthFirst): the walk then reads the
// items once, in index order, holding each side item back until its
// parent's next sub-item or the end of its parent's branch, and builds no
// index. Any other report is walked through a SubItemIndex.
#pragma once

#include "report/detail/SubItemIndex.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace branchwalk {

template <typename State, typename Visit>
void InIndexOrder(const RunJournal& report, std::int32_t idx, State state, Visit& visit) {
    const ItemArray& items = LogItemAccess::Items(report);
    struct Frame {
        std::int32_t idx;                           // an item whose sub-items are being visited
        State state;                                // its state
        std::int32_t firstHeld = -1, lastHeld = -1; // its side items held back
    };
    struct Held {
        std::int32_t idx;
        std::int32_t next; // the frame's next held side item, or -1
    };
    std::vector<Frame> open{{idx, state}};
    std::vector<Held> held;
    auto visitHeld = [&](Frame& frame) {
        for (std::int32_t k = frame.firstHeld; k >= 0; k = held[static_cast<std::size_t>(k)].next) {
            State subState = frame.state;
            visit(items[static_cast<std::size_t>(held[static_cast<std::size_t>(k)].idx)], subState);
        }
        frame.firstHeld = frame.lastHeld = -1;
    };
    auto closeDownTo = [&](std::int32_t parentIdx) {
        while (open.size() > 1 && open.back().idx != parentIdx) {
            visitHeld(open.back());
            open.pop_back();
        }
    };

    const std::vector<std::int32_t>& sideItems = LogItemAccess::SideItems(report);
    const std::size_t first = idx < 0 ? 0 : static_cast<std::size_t>(idx) + 1;
    auto nextSide =
        std::lower_bound(sideItems.begin(), sideItems.end(), static_cast<std::int32_t>(first));
    // The top item of a branch left out: its branch runs on while parent
    // indices are at least its own.
    std::int32_t skipped = INT32_MAX;
    items.VisitFrom(first, [&](const LogItem& item) {
        const std::int32_t parentIdx = LogItemAccess::ParentIdx(item);
        if (nextSide != sideItems.end() && *nextSide == LogItemAccess::Idx(item)) {
            ++nextSide;
            // Its parent is an item of the open path, unless it lies outside
            // the branch or inside a branch left out.
            if (parentIdx < idx || parentIdx >= skipped)
                return true;
            auto frame = open.rbegin();
            while (frame->idx != parentIdx && frame + 1 != open.rend())
                ++frame;
            held.push_back({LogItemAccess::Idx(item), -1});
            const std::int32_t k = static_cast<std::int32_t>(held.size()) - 1;
            if (frame->lastHeld >= 0)
                held[static_cast<std::size_t>(frame->lastHeld)].next = k;
            else
                frame->firstHeld = k;
            frame->lastHeld = k;
            return true;
        }
        if (parentIdx < idx)
            return false; // past the branch
        if (parentIdx >= skipped)
            return true;
        skipped = INT32_MAX;
        // The parent is the previous in-order item or one of its ancestors.
        closeDownTo(parentIdx);
        visitHeld(open.back());
        State subState = open.back().state;
        if (visit(item, subState))
            open.push_back({LogItemAccess::Idx(item), subState});
        else
            skipped = LogItemAccess::Idx(item);
        return true;
    });
    closeDownTo(idx);
    visitHeld(open.back());
}

} // namespace branchwalk

template <typename State, typename Visit>
void VisitBranch(const RunJournal& report, std::int32_t idx, State state, Visit visit) {
    if (idx < -1)
        return;
    if (LogItemAccess::DepthFirst(report)) {
        branchwalk::InIndexOrder(report, idx, state, visit);
        return;
    }
    const SubItemIndex index(report);
    index.VisitBranch(LogItemAccess::Items(report), idx, state, visit);
}
