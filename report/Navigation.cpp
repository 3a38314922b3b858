// Parent and sub-item steps. Each call scans the report's array at most once;
// stepping through all sub-items of one item costs one pass in total.
#include "report/LogItemAccess.h"

LogItem* LogItem::GetParentItem() {
    if (m_Type == ROOT || m_pReport == nullptr)
        return nullptr;
    // The report's own root has no parent, whatever type a host gave it.
    if (this == &m_pReport->GetItem(ROOT_ITEM_IDX))
        return nullptr;
    return &m_pReport->GetItem(m_ParentIdx);
}

LogItem* LogItem::GetNextSubItem(LogItem* after) {
    if (m_pReport == nullptr)
        return nullptr;
    LogItem* items = LogItemAccess::Items(*m_pReport);
    const long long count = m_pReport->GetItemCount();
    // Only the reference item's index is used; the root (-1) starts at 0.
    long long i = after == nullptr ? 0 : after->m_Idx + 1LL;
    for (i = i < 0 ? 0 : i; i < count; ++i) {
        if (items[i].m_ParentIdx == m_Idx)
            return &items[i];
    }
    return nullptr;
}

LogItem* LogItem::GetPrevSubItem(LogItem* before) {
    if (m_pReport == nullptr)
        return nullptr;
    LogItem* items = LogItemAccess::Items(*m_pReport);
    const long long count = m_pReport->GetItemCount();
    long long i = before == nullptr ? count - 1 : before->m_Idx - 1LL;
    for (i = i < count ? i : count - 1; i >= 0; --i) {
        if (items[i].m_ParentIdx == m_Idx)
            return &items[i];
    }
    return nullptr;
}
