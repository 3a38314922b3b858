// SubItemIndex: the sub-items of every item of one report, bucketed by parent
// index in one pass, so that a whole-tree walk finds each item's sub-items
// without scanning the array again. Sub-items come in ascending index order,
// the order of GetNextSubItem. Not installed.
#pragma once

#include "report/detail/LogItemAccess.h"

#include <cstdint>
#include <vector>

class SubItemIndex {
public:
    explicit SubItemIndex(const RunJournal& report);

    // Positions of the sub-items of the item with index `parentIdx`; empty
    // for an index that names no item of the report.
    const std::int32_t* begin(std::int32_t parentIdx) const;
    const std::int32_t* end(std::int32_t parentIdx) const;

    // Visits the branch below the item with index `idx` depth first: each
    // item before its sub-items, sub-items in ascending index order, on a
    // stack of its own instead of the call stack. `visit(sub, state)` gets a
    // copy of the state of `sub`'s parent (`state` for the sub-items of
    // `idx`), may change it into the state for `sub`'s own sub-items, and
    // returns whether to visit them.
    template <typename State, typename Visit>
    void VisitBranch(const ItemArray& items, std::int32_t idx, State state, Visit visit) const;

private:
    // Bucket of parent index p is m_Children[m_Start[p + 1] .. m_Start[p + 2]).
    std::vector<std::int32_t> m_Start;
    std::vector<std::int32_t> m_Children;
};

template <typename State, typename Visit>
void SubItemIndex::VisitBranch(const ItemArray& items, std::int32_t idx, State state,
                               Visit visit) const {
    struct Frame {
        const std::int32_t* next; // the next sub-item to visit
        const std::int32_t* end;
        State state; // the state of these sub-items' parent
    };
    std::vector<Frame> stack{{begin(idx), end(idx), state}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.end) {
            stack.pop_back();
            continue;
        }
        const LogItem& sub = items[*frame.next++];
        State subState = frame.state;
        if (visit(sub, subState)) {
            const std::int32_t subIdx = LogItemAccess::Idx(sub);
            stack.push_back({begin(subIdx), end(subIdx), subState});
        }
    }
}
