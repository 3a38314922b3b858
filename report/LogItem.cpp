#include "report/LogItem.h"

#include "report/detail/ReportObservers.h"

#include <utility>

const int LogItem::ROOT_ITEM_IDX = -1;
std::atomic<int> LogItem::m_IdCounter{0};

LogItem::LogItem(RunJournal* report, const std::string& descr, Type type, Status status,
                 Saved saved)
    : LogItem(TakingDescr{}, report, std::string(descr), type, status, saved) {}

LogItem::LogItem(TakingDescr, RunJournal* report, std::string&& descr, Type type, Status status,
                 Saved saved)
    : m_pReport(report), m_ParentIdx(ROOT_ITEM_IDX),
      // The new count; atomic addition wraps past INT_MAX instead of overflowing.
      m_Idx(static_cast<int>(
          static_cast<unsigned>(m_IdCounter.fetch_add(1, std::memory_order_relaxed)) + 1u)),
      m_Type(type), m_Status(status), m_Saved(saved), m_ErrorCount(0), m_WarningCount(0),
      m_Descr(std::move(descr)) {}

LogItem& LogItem::operator=(const LogItem& other) {
    if (this != &other) {
        m_Descr = other.m_Descr; // first: the only member that can throw
        TakeValuesOf(other);
    }
    return *this;
}

LogItem& LogItem::operator=(LogItem&& other) noexcept {
    if (this != &other) {
        m_Descr = std::move(other.m_Descr);
        TakeValuesOf(other);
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
    ReportObservers::NoteItemWrite(this);
}

void LogItem::SetDescr(const std::string& descr) {
    m_Descr = descr;
    ReportObservers::NoteItemWrite(this);
}

void LogItem::SetType(Type type) {
    m_Type = type;
    ReportObservers::NoteItemWrite(this);
}

void LogItem::SetStatus(Status status) {
    m_Status = status;
    ReportObservers::NoteItemWrite(this);
}

void LogItem::SetSaved(Saved saved) {
    m_Saved = saved;
    ReportObservers::NoteItemWrite(this);
}
