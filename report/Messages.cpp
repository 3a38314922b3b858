// Message placement: a message hangs below the nearest item of the open path
// that fits the type asked for, or below a new item of that type.
#include "report/ReportLock.h"
#include "report/RunJournal.h"

namespace {

bool IsAnchorFor(const LogItem& item, LogItem::Type type) {
    if (type == LogItem::UNKNOWN || type == LogItem::MESSAGE)
        return item.GetType() != LogItem::MESSAGE;
    return item.GetType() == type;
}

} // namespace

bool RunJournal::AddMsg(const std::string& text, LogItem::Status status, LogItem::Type type) {
    const ReportLock lock(*this);
    int anchorIdx = 0;
    bool found = false;
    for (LogItem* item = &GetCurrentItem(); item != nullptr; item = item->GetParentItem()) {
        if (IsAnchorFor(*item, type)) {
            anchorIdx = item->m_Idx;
            found = true;
            break;
        }
    }
    if (!found)
        anchorIdx = AddItem(m_CurrentItemIdx, "", type, LogItem::INFO, LogItem::NONE).m_Idx;
    AddItem(anchorIdx, text, LogItem::MESSAGE, status, LogItem::NONE);
    return false;
}

void RunJournal::Error(const std::string& text, LogItem::Type type) {
    AddMsg(text, LogItem::FATAL, type);
}

void RunJournal::Warning(const std::string& text, LogItem::Type type) {
    AddMsg(text, LogItem::WARNING, type);
}

void RunJournal::Info(const std::string& text, LogItem::Type type) {
    AddMsg(text, LogItem::INFO, type);
}

void RunJournal::Error(const CString& text, LogItem::Type type) {
    AddMsg(text.GetString(), LogItem::FATAL, type);
}

void RunJournal::Warning(const CString& text, LogItem::Type type) {
    AddMsg(text.GetString(), LogItem::WARNING, type);
}

void RunJournal::Info(const CString& text, LogItem::Type type) {
    AddMsg(text.GetString(), LogItem::INFO, type);
}
