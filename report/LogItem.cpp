#include "report/LogItem.h"

#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportLock.h"

#include <utility>

const int LogItem::ROOT_ITEM_IDX = -1;
runjournal::ItemCounter LogItem::m_IdCounter;

namespace {

// Makes `change` to `item`. An item stored in a report is changed as that
// report's change: under its lock, and then handed to its journal by
// `record(journal, position)`, the change itself. A copy is changed alone;
// its report pointer is not followed, for that report may be gone.
template <typename Change, typename Record>
void ChangeItem(LogItem& item, Change&& change, Record&& record) {
    RunJournal* const report = LogItemAccess::StoringReport(item);
    if (report == nullptr) {
        change();
        return;
    }
    // Held until record returns, so the journal receives changes in the order they were made.
    const ReportLock lock(*report);
    change();
    if (runjournal::journal::ReportJournal* journal = LogItemAccess::Journal(*report))
        record(*journal, LogItemAccess::Idx(item));
}

// Assignment into a stored item: the whole item, which keeps its index.
void RecordWhole(const RunJournal& report, runjournal::journal::ReportJournal& journal,
                 int position) {
    runjournal::journal::JournalItem values = LogItemAccess::JournalValues(report, position);
    values.idx = position;
    journal.ItemAssigned(values);
}

} // namespace

namespace {

bool Narrow(std::int32_t value) {
    return value > -128 && value < 128;
}

std::int8_t ByteOf(std::int32_t value) {
    return Narrow(value) ? static_cast<std::int8_t>(value) : std::int8_t(-128);
}

// Counts one more item built and returns the new count (which sums every
// thread's share: only items built outside the report's array read it).
std::int32_t NextItemCount(runjournal::ItemCounter& counter) {
    counter.CountOne();
    return counter.load();
}

} // namespace

LogItem::LogItem(RunJournal* report, const std::string& descr, Type type, Status status,
                 Saved saved)
    : LogItem(TakingDescr{}, report, std::string(descr), type, status, saved) {}

LogItem::LogItem(TakingDescr, RunJournal* report, std::string&& descr, Type type, Status status,
                 Saved saved)
    : m_Slot(1), m_ParentIdx(ROOT_ITEM_IDX), m_ErrorCount(0), m_WarningCount(0), m_Type(0),
      m_Status(0), m_Saved(0), m_Where(kDetached), m_Descr(std::move(descr)) {
    LogItemAccess::SetDetached(*this, report, NextItemCount(m_IdCounter), type, status, saved);
}

LogItem::LogItem(InBlock, std::string&& descr, Type type, Status status, Saved saved)
    : m_Slot(1), m_ParentIdx(ROOT_ITEM_IDX), m_ErrorCount(0), m_WarningCount(0),
      m_Type(ByteOf(type)), m_Status(ByteOf(status)), m_Saved(ByteOf(saved)), m_Where(kDetached),
      m_Descr(std::move(descr)) {}

void LogItem::CountBuilt() noexcept {
    m_IdCounter.CountOne(); // this thread's share: no locked instruction
}

LogItem::LogItem(InBlock, const LogItem& values, std::string&& descr) noexcept
    : m_Slot(1), m_ParentIdx(values.m_ParentIdx), m_ErrorCount(values.m_ErrorCount),
      m_WarningCount(values.m_WarningCount), m_Type(values.m_Type), m_Status(values.m_Status),
      m_Saved(values.m_Saved), m_Where(kDetached), m_Descr(std::move(descr)) {}

LogItem::LogItem(const LogItem& other)
    : m_Slot(1), m_ParentIdx(other.m_ParentIdx), m_ErrorCount(other.m_ErrorCount),
      m_WarningCount(other.m_WarningCount), m_Type(0), m_Status(0), m_Saved(0), m_Where(kDetached),
      m_Descr(other.GetDescr()) {
    LogItemAccess::SetDetached(*this, LogItemAccess::Report(other), LogItemAccess::Idx(other),
                               other.GetType(), other.GetStatus(), other.GetSaved());
}

namespace {

// The text of `item`, made if it was unmade, to be moved from.
std::string& MadeDescr(LogItem& item) {
    return const_cast<std::string&>(item.GetDescr());
}

} // namespace

LogItem::LogItem(LogItem&& other) noexcept
    : m_Slot(1), m_ParentIdx(other.m_ParentIdx), m_ErrorCount(other.m_ErrorCount),
      m_WarningCount(other.m_WarningCount), m_Type(other.m_Type), m_Status(other.m_Status),
      m_Saved(other.m_Saved), m_Where(kDetached), m_Descr(std::move(MadeDescr(other))) {
    if (other.m_Where == kDetached) {
        // The record (or the index) comes along; `other` keeps its index.
        m_Slot = other.m_Slot;
        other.m_Slot =
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(LogItemAccess::Idx(*this))) << 1 |
            1;
        // Wide values went with the record.
        for (std::int8_t* byte : {&other.m_Type, &other.m_Status, &other.m_Saved})
            if (*byte == kWide)
                *byte = 0;
        return;
    }
    // A stored item moved from: this item is a copy of it, which keeps its
    // report and index in a record of its own.
    LogItemAccess::SetDetached(*this, LogItemAccess::Report(other), LogItemAccess::Idx(other),
                               other.GetType(), other.GetStatus(), other.GetSaved());
}

void LogItem::FreeDetached() noexcept {
    delete LogItemAccess::DetachedOf(*this);
    m_Slot = 1;
}

void LogItemAccess::SetDetached(LogItem& item, RunJournal* report, std::int32_t idx,
                                std::int32_t type, std::int32_t status, std::int32_t saved) {
    using runjournal::itemblocks::Detached;
    item.m_Where = LogItem::kDetached;
    if (report == nullptr && Narrow(type) && Narrow(status) && Narrow(saved)) {
        if (Detached* detached = DetachedOf(item))
            delete detached;
        item.m_Slot = static_cast<std::uint64_t>(static_cast<std::uint32_t>(idx)) << 1 | 1;
    } else {
        Detached* detached = DetachedOf(item);
        if (detached == nullptr) {
            detached = new Detached;
            item.m_Slot = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(detached));
        }
        *detached = {report, idx, type, status, saved};
    }
    item.m_Type = ByteOf(type);
    item.m_Status = ByteOf(status);
    item.m_Saved = ByteOf(saved);
}

std::int32_t LogItem::WideValue(int which) const {
    using namespace runjournal::itemblocks;
    if (m_Where == kDetached) {
        const Detached* detached = LogItemAccess::DetachedOf(*this);
        return which == 0 ? detached->type : which == 1 ? detached->status : detached->saved;
    }
    const WideValues& wide =
        LogItemAccess::Report(*this)->m_pExtras->wide.at(LogItemAccess::Idx(*this));
    return which == 0 ? wide.type : which == 1 ? wide.status : wide.saved;
}

namespace {

// Writes value `which` (0 type, 1 status, 2 saved) of `item`; a wide value
// goes beside the item, with the other two as they stand.
void PutValue(LogItem& item, std::int8_t& byte, int which, std::int32_t value) {
    if (Narrow(value)) {
        byte = static_cast<std::int8_t>(value);
        return;
    }
    runjournal::itemblocks::WideValues full{item.GetType(), item.GetStatus(), item.GetSaved()};
    (which == 0 ? full.type : which == 1 ? full.status : full.saved) = value;
    if (RunJournal* report = LogItemAccess::StoringReport(item)) {
        LogItemAccess::Wide(*report)[LogItemAccess::Idx(item)] = full;
        byte = -128;
    } else {
        LogItemAccess::SetDetached(item, LogItemAccess::Report(item), LogItemAccess::Idx(item),
                                   full.type, full.status, full.saved);
    }
}

} // namespace

void LogItem::PutType(std::int32_t type) {
    PutValue(*this, m_Type, 0, type);
}

void LogItem::PutStatus(std::int32_t status) {
    PutValue(*this, m_Status, 1, status);
}

void LogItem::PutSaved(std::int32_t saved) {
    PutValue(*this, m_Saved, 2, saved);
}

LogItem& LogItem::operator=(const LogItem& other) {
    if (this != &other) {
        // The copy of the text (made, if it was unmade, under the lock of
        // other's report alone) and the record a detached item may need are
        // had before anything changes.
        std::string descr(other.GetDescr());
        ChangeItem(
            *this,
            [&] {
                TakeValuesOf(other);
                m_Descr.swap(descr);
                ForgetDeferredDescr();
            },
            [&](runjournal::journal::ReportJournal& journal, int position) {
                RecordWhole(*LogItemAccess::Report(*this), journal, position);
            });
    }
    return *this;
}

LogItem& LogItem::operator=(LogItem&& other) noexcept {
    if (this != &other) {
        std::string& descr = MadeDescr(other);
        ChangeItem(
            *this,
            [&] {
                m_Descr = std::move(descr);
                ForgetDeferredDescr();
                TakeValuesOf(other);
            },
            [&](runjournal::journal::ReportJournal& journal, int position) {
                RecordWhole(*LogItemAccess::Report(*this), journal, position);
            });
    }
    return *this;
}

void LogItem::TakeValuesOf(const LogItem& other) {
    if (LogItemAccess::Report(*this) == nullptr) {
        m_ParentIdx = other.m_ParentIdx;
        LogItemAccess::SetDetached(*this, LogItemAccess::Report(other), LogItemAccess::Idx(other),
                                   other.GetType(), other.GetStatus(), other.GetSaved());
    } else {
        PutType(other.GetType());
        PutStatus(other.GetStatus());
        PutSaved(other.GetSaved());
    }
    m_ErrorCount = other.m_ErrorCount;
    m_WarningCount = other.m_WarningCount;
}

void LogItem::SetDescr(const std::string& descr) {
    ChangeItem(
        *this,
        [&] {
            m_Descr = descr;
            ForgetDeferredDescr();
        },
        [&](runjournal::journal::ReportJournal& journal, int position) {
            journal.DescrSet(position, m_Descr);
        });
}

void LogItem::SetType(Type type) {
    ChangeItem(
        *this, [&] { PutType(type); },
        [&](runjournal::journal::ReportJournal& journal, int position) {
            journal.TypeSet(position, type);
        });
}

void LogItem::SetStatus(Status status) {
    ChangeItem(
        *this, [&] { PutStatus(status); },
        [&](runjournal::journal::ReportJournal& journal, int position) {
            journal.StatusSet(position, status);
        });
}

void LogItem::SetSaved(Saved saved) {
    ChangeItem(
        *this, [&] { PutSaved(saved); },
        [&](runjournal::journal::ReportJournal& journal, int position) {
            journal.SavedSet(position, saved);
        });
}
