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

LogItem::LogItem(RunJournal* report, const std::string& descr, Type type, Status status,
                 Saved saved)
    : LogItem(TakingDescr{}, report, std::string(descr), type, status, saved) {
    m_Idx = m_IdCounter; // the new count, the provisional index of an item built here
}

// The report's own way: it gives the item its index at once, so the count
// is not read back (which would sum every thread's).
LogItem::LogItem(TakingDescr, RunJournal* report, std::string&& descr, Type type, Status status,
                 Saved saved)
    : m_pReport(report), m_ParentIdx(ROOT_ITEM_IDX), m_Idx(ROOT_ITEM_IDX), m_Type(type),
      m_Status(status), m_Saved(saved), m_ErrorCount(0), m_WarningCount(0),
      m_Descr(std::move(descr)) {
    m_IdCounter.CountOne();
}

LogItem::LogItem(const LogItem& other)
    : m_pReport(other.m_pReport), m_ParentIdx(other.m_ParentIdx), m_Idx(other.m_Idx),
      m_Type(other.m_Type), m_Status(other.m_Status), m_Saved(other.m_Saved),
      m_ErrorCount(other.m_ErrorCount), m_WarningCount(other.m_WarningCount),
      m_Descr(other.m_Descr) {}

LogItem::LogItem(LogItem&& other) noexcept
    : m_pReport(other.m_pReport), m_ParentIdx(other.m_ParentIdx), m_Idx(other.m_Idx),
      m_Type(other.m_Type), m_Status(other.m_Status), m_Saved(other.m_Saved),
      m_ErrorCount(other.m_ErrorCount), m_WarningCount(other.m_WarningCount),
      m_Descr(std::move(other.m_Descr)) {}

LogItem& LogItem::operator=(const LogItem& other) {
    if (this != &other) {
        ChangeItem(
            *this,
            [&] {
                m_Descr = other.m_Descr; // first: the only member that can throw
                TakeValuesOf(other);
            },
            [&](runjournal::journal::ReportJournal& journal, int position) {
                RecordWhole(*m_pReport, journal, position);
            });
    }
    return *this;
}

LogItem& LogItem::operator=(LogItem&& other) noexcept {
    if (this != &other) {
        ChangeItem(
            *this,
            [&] {
                m_Descr = std::move(other.m_Descr);
                TakeValuesOf(other);
            },
            [&](runjournal::journal::ReportJournal& journal, int position) {
                RecordWhole(*m_pReport, journal, position);
            });
    }
    return *this;
}

void LogItem::TakeValuesOf(const LogItem& other) noexcept {
    if (m_pReport == nullptr) {
        m_pReport = other.m_pReport;
        m_ParentIdx = other.m_ParentIdx;
        m_Idx = other.m_Idx;
    }
    m_Type = other.m_Type;
    m_Status = other.m_Status;
    m_Saved = other.m_Saved;
    m_ErrorCount = other.m_ErrorCount;
    m_WarningCount = other.m_WarningCount;
}

void LogItem::SetDescr(const std::string& descr) {
    ChangeItem(
        *this, [&] { m_Descr = descr; },
        [&](runjournal::journal::ReportJournal& journal, int position) {
            journal.DescrSet(position, m_Descr);
        });
}

void LogItem::SetType(Type type) {
    ChangeItem(
        *this, [&] { m_Type = type; },
        [&](runjournal::journal::ReportJournal& journal, int position) {
            journal.TypeSet(position, type);
        });
}

void LogItem::SetStatus(Status status) {
    ChangeItem(
        *this, [&] { m_Status = status; },
        [&](runjournal::journal::ReportJournal& journal, int position) {
            journal.StatusSet(position, status);
        });
}

void LogItem::SetSaved(Saved saved) {
    ChangeItem(
        *this, [&] { m_Saved = saved; },
        [&](runjournal::journal::ReportJournal& journal, int position) {
            journal.SavedSet(position, saved);
        });
}
