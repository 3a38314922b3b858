// The items of a report in the text form's order: depth-first from the root,
// sub-items in ascending index order, each with its depth.
#pragma once

#include <cstdint>
#include <vector>

class RunJournal;

struct TreeRow {
    std::int32_t idx;   // -1 for the root
    std::int32_t depth; // 0 for the root
};

// One pass to group sub-items by parent, one walk with an explicit stack: linear in
// the item count, whatever the depth. An item whose parent index names no item of
// the report is unreachable from the root and left out, as the text form leaves it.
std::vector<TreeRow> TreeOrder(const RunJournal& report);
