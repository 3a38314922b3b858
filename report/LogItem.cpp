#include "report/LogItem.h"

const int LogItem::ROOT_ITEM_IDX = -1;
std::atomic<int> LogItem::m_IdCounter{0};

LogItem::LogItem(RunJournal* report, const std::string& descr, Type type, Status status,
                 Saved saved)
    : m_pReport(report), m_ParentIdx(ROOT_ITEM_IDX),
      // The new count; atomic addition wraps past INT_MAX instead of overflowing.
      m_Idx(static_cast<int>(
          static_cast<unsigned>(m_IdCounter.fetch_add(1, std::memory_order_relaxed)) + 1u)),
      m_Type(type), m_Status(status), m_Saved(saved), m_ErrorCount(0), m_WarningCount(0),
      m_Descr(descr) {}
