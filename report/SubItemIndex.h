// SubItemIndex: the sub-items of every item of one report, bucketed by parent
// index in one pass, so that a whole-tree walk finds each item's sub-items
// without scanning the array again. Sub-items come in ascending index order,
// the order of GetNextSubItem. Not installed.
#pragma once

#include "report/LogItemAccess.h"

#include <cstdint>
#include <vector>

class SubItemIndex {
public:
    explicit SubItemIndex(const RunJournal& report);

    // Positions of the sub-items of the item with index `parentIdx`; empty
    // for an index that names no item of the report.
    const std::int32_t* begin(std::int32_t parentIdx) const;
    const std::int32_t* end(std::int32_t parentIdx) const;

private:
    // Bucket of parent index p is m_Children[m_Start[p + 1] .. m_Start[p + 2]).
    std::vector<std::int32_t> m_Start;
    std::vector<std::int32_t> m_Children;
};
