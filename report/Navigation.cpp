// Parent and sub-item steps. Each call scans the report's items at most once;
// stepping through all sub-items of one item costs one pass in total.
//
// An item reaches its report's items through its report pointer, so the
// steps from a const item and from a mutable one share one implementation.
// A copy of an item whose index no longer names an item of its report (the
// report was cleared since) has no parent and no sub-items.
#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportLock.h"

namespace {

// Whether `item`'s index names the root or an item of its report.
bool NamesAnItem(const LogItem& item, const RunJournal& report) {
    const std::int32_t idx = LogItemAccess::Idx(item);
    return idx == -1 || (idx >= 0 && idx < report.GetItemCount());
}

LogItem* ParentOf(const LogItem& item) {
    RunJournal* report = LogItemAccess::Report(item);
    if (item.GetType() == LogItem::ROOT || report == nullptr || !NamesAnItem(item, *report))
        return nullptr;
    // The report's own root has no parent, whatever type a host gave it.
    LogItem& root = report->GetItem(-1);
    if (&item == &root || LogItemAccess::Idx(item) == -1)
        return nullptr;
    // Every item's parent index lies in -1 .. own index - 1.
    return &report->GetItem(LogItemAccess::ParentIdx(item));
}

LogItem* NextSubOf(const LogItem& item, const LogItem* after) {
    RunJournal* report = LogItemAccess::Report(item);
    if (report == nullptr || !NamesAnItem(item, *report))
        return nullptr;
    const std::int32_t self = LogItemAccess::Idx(item);
    const long long count = report->GetItemCount();
    // Only the reference item's index is used; the root (-1) starts at 0.
    long long i = after == nullptr ? 0 : LogItemAccess::Idx(*after) + 1LL;
    // Sub-items come after their parent.
    if (i <= self)
        i = self + 1LL;
    for (; i < count; ++i) {
        LogItem& candidate = report->GetItem(static_cast<int>(i));
        if (LogItemAccess::ParentIdx(candidate) == self)
            return &candidate;
    }
    return nullptr;
}

LogItem* PrevSubOf(const LogItem& item, const LogItem* before) {
    RunJournal* report = LogItemAccess::Report(item);
    if (report == nullptr || !NamesAnItem(item, *report))
        return nullptr;
    const std::int32_t self = LogItemAccess::Idx(item);
    const long long count = report->GetItemCount();
    long long i = before == nullptr ? count - 1 : LogItemAccess::Idx(*before) - 1LL;
    if (i >= count)
        i = count - 1;
    for (; i > self; --i) {
        LogItem& candidate = report->GetItem(static_cast<int>(i));
        if (LogItemAccess::ParentIdx(candidate) == self)
            return &candidate;
    }
    return nullptr;
}

} // namespace

LogItem* LogItem::GetParentItem() {
    const ReportLock lock(LogItemAccess::Report(*this));
    return ParentOf(*this);
}

const LogItem* LogItem::GetParentItem() const {
    const ReportLock lock(LogItemAccess::Report(*this));
    return ParentOf(*this);
}

LogItem* LogItem::GetNextSubItem(LogItem* after) {
    const ReportLock lock(LogItemAccess::Report(*this));
    return NextSubOf(*this, after);
}

const LogItem* LogItem::GetNextSubItem(const LogItem* after) const {
    const ReportLock lock(LogItemAccess::Report(*this));
    return NextSubOf(*this, after);
}

LogItem* LogItem::GetPrevSubItem(LogItem* before) {
    const ReportLock lock(LogItemAccess::Report(*this));
    return PrevSubOf(*this, before);
}

const LogItem* LogItem::GetPrevSubItem(const LogItem* before) const {
    const ReportLock lock(LogItemAccess::Report(*this));
    return PrevSubOf(*this, before);
}
