/*
 * Sorts item indices by parent with a counting sort. The constructor counts sub-items per parent,
 * sums the counts into offsets and then places each index, and begin and end only look offsets up.
 */
#include "report/detail/SubItemIndex.h"

SubItemIndex::SubItemIndex(const RunJournal& report) {
    const ItemArray& items = LogItemAccess::Items(report);
    const std::int32_t count = report.GetItemCount();
    // Buckets for the root (-1) and every item, plus the end sentinel.
    m_Start.assign(static_cast<std::size_t>(count) + 2, 0);
    // Counting one slot beyond the bucket's start makes the sums come out as starts: parents -1,
    // -1, 0 sum to 0, 2, 3, 3, 3.
    for (std::int32_t i = 0; i < count; ++i)
        ++m_Start[static_cast<std::size_t>(LogItemAccess::ParentIdx(items[i])) + 2];
    for (std::size_t b = 1; b < m_Start.size(); ++b)
        m_Start[b] += m_Start[b - 1];
    m_Children.resize(static_cast<std::size_t>(count));
    // Advances a copy, since begin and end need m_Start unchanged.
    std::vector<std::int32_t> next(m_Start.begin(), m_Start.end() - 1);
    for (std::int32_t i = 0; i < count; ++i) {
        std::size_t bucket = static_cast<std::size_t>(LogItemAccess::ParentIdx(items[i])) + 1;
        m_Children[static_cast<std::size_t>(next[bucket]++)] = i;
    }
}

const std::int32_t* SubItemIndex::begin(std::int32_t parentIdx) const {
    if (parentIdx < -1 || parentIdx >= static_cast<std::int32_t>(m_Start.size()) - 2)
        return m_Children.data();
    return m_Children.data() + m_Start[static_cast<std::size_t>(parentIdx) + 1];
}

const std::int32_t* SubItemIndex::end(std::int32_t parentIdx) const {
    if (parentIdx < -1 || parentIdx >= static_cast<std::int32_t>(m_Start.size()) - 2)
        return m_Children.data();
    return m_Children.data() + m_Start[static_cast<std::size_t>(parentIdx) + 2];
}
