// ItemScope: the item RunJournal::Open opened, closed when the scope ends.
#include "report/ItemScope.h"

#include "report/RunJournal.h"
#include "report/detail/BlockArrayImpl.h"
#include "report/detail/ReportLock.h"

#include <utility>

namespace runjournal {

ItemScope::ItemScope(RunJournal& report, int idx)
    : m_pReport(&report), m_Idx(idx), m_UncaughtAtOpen(std::uncaught_exceptions()) {}

ItemScope::ItemScope(ItemScope&& other) noexcept
    : m_pReport(std::exchange(other.m_pReport, nullptr)), m_Idx(other.m_Idx),
      m_UncaughtAtOpen(other.m_UncaughtAtOpen), m_Succeeded(other.m_Succeeded),
      m_Failed(other.m_Failed) {}

ItemScope& ItemScope::operator=(ItemScope&& other) noexcept {
    if (this != &other) {
        Close();
        m_pReport = std::exchange(other.m_pReport, nullptr);
        m_Idx = other.m_Idx;
        m_UncaughtAtOpen = other.m_UncaughtAtOpen;
        m_Succeeded = other.m_Succeeded;
        m_Failed = other.m_Failed;
    }
    return *this;
}

ItemScope::~ItemScope() {
    if (m_pReport != nullptr && !m_Succeeded && !m_Failed &&
        std::uncaught_exceptions() > m_UncaughtAtOpen) {
        try {
            MarkFailed("ended by an exception");
        } catch (...) {
            // Out of memory while unwinding: the item still gets closed.
        }
    }
    try {
        Close();
    } catch (...) {
        // Closing only moves the cursor; nothing is left to undo.
    }
}

LogItem& ItemScope::Item() const {
    return m_pReport->GetItem(m_Idx);
}

void ItemScope::Fail(const std::exception& error) {
    if (m_pReport != nullptr)
        MarkFailed(error.what());
}

void ItemScope::MarkFailed(const char* text) {
    m_Failed = true;
    m_pReport->GetItem(m_Idx).SetStatus(LogItem::FATAL);
    // Right below the item, wherever the cursor is.
    m_pReport->AddItem(m_Idx, text, LogItem::MESSAGE, LogItem::FATAL, LogItem::NONE);
}

void ItemScope::Close() {
    if (m_pReport != nullptr)
        std::exchange(m_pReport, nullptr)->CloseThrough(m_Idx);
}

} // namespace runjournal

runjournal::ItemScope RunJournal::Open(const std::string& descr, LogItem::Type type,
                                       LogItem::Status status, LogItem::Saved saved) {
    const ReportLock lock(*this);
    OpenItem(descr, type, status, saved); // the new item, or its shortened form, is open
    return runjournal::ItemScope(*this, m_CurrentItemIdx);
}

void RunJournal::CloseThrough(int idx) {
    const ReportLock lock(*this);
    for (int at = m_CurrentItemIdx; at != LogItem::ROOT_ITEM_IDX;
         at = m_Items[static_cast<std::size_t>(at)].m_ParentIdx) {
        if (at == idx) {
            while (m_CurrentItemIdx != idx && CloseItem()) {
            }
            CloseItem();
            return;
        }
    }
}
