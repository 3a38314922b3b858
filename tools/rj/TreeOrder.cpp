/*
 * Groups the sub-items of all parents into one array with a counting sort, then walks them
 * depth-first from the root without recursion.
 */
#include "tools/rj/TreeOrder.h"

#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"

std::vector<TreeRow> TreeOrder(const RunJournal& report) {
    const std::int32_t count = report.GetItemCount();
    // first[p + 1] .. first[p + 2]: the sub-items of parent p (p = -1 the root), by index.
    std::vector<std::int32_t> first(static_cast<std::size_t>(count) + 2, 0);
    // Counts go two places up, so that the running sum leaves each group's start in first[p + 1].
    // Three items with parents -1, -1 and 0 give 0, 2, 3, 3, 3: the root has entries 0 to 1, item
    // 0 has entry 2.
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t parent = LogItemAccess::ParentIdx(report.GetItem(i));
        if (parent >= -1 && parent < count)
            ++first[static_cast<std::size_t>(parent) + 2];
    }
    for (std::size_t k = 1; k < first.size(); ++k)
        first[k] += first[k - 1];
    std::vector<std::int32_t> subItems(static_cast<std::size_t>(first.back()));
    // A copy of the starts that moves on as groups fill; `first` must stay intact for the walk.
    std::vector<std::int32_t> fill(first.begin(), first.end() - 1);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t parent = LogItemAccess::ParentIdx(report.GetItem(i));
        if (parent >= -1 && parent < count)
            subItems[static_cast<std::size_t>(fill[static_cast<std::size_t>(parent) + 1]++)] = i;
    }

    std::vector<TreeRow> rows;
    rows.reserve(static_cast<std::size_t>(count) + 1);
    rows.push_back({-1, 0});
    // Each entry: the next sub-item to visit of an item on the path.
    struct Frame {
        std::int32_t next;
        std::int32_t end;
    };
    std::vector<Frame> path{{first[0], first[1]}};
    while (!path.empty()) {
        Frame& top = path.back();
        if (top.next == top.end) {
            path.pop_back();
            continue;
        }
        // Advanced before the push_back below, which may move the frames and leave `top` dangling.
        const std::int32_t idx = subItems[static_cast<std::size_t>(top.next++)];
        // The path holds one frame per ancestor, so its size is the depth: 1 under the root.
        rows.push_back({idx, static_cast<std::int32_t>(path.size())});
        path.push_back(
            {first[static_cast<std::size_t>(idx) + 1], first[static_cast<std::size_t>(idx) + 2]});
    }
    return rows;
}
