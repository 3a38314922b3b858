// Message placement: a message hangs below the nearest item of the open path
// that fits the type asked for, or below a new item of that type.
#include "platform/detail/WallClock.h"
#include "report/RunJournal.h"
#include "report/detail/ChangeGroup.h"
#include "report/detail/ReportLock.h"

namespace {

bool IsAnchorFor(const LogItem& item, LogItem::Type type) {
    if (type == LogItem::UNKNOWN || type == LogItem::MESSAGE)
        return item.GetType() != LogItem::MESSAGE;
    return item.GetType() == type;
}

} // namespace

bool RunJournal::AddMsg(const std::string& text, LogItem::Status status, LogItem::Type type) {
    const ReportLock lock(*this);
    PlaceMessage(std::string(text), status, type);
    return false;
}

LogItem& RunJournal::PlaceMessage(std::string&& text, LogItem::Status status, LogItem::Type type) {
    const ChangeGroup group(*this); // the new anchor and the message, or neither
    // One reading of the clock: a new anchor begins with its message.
    const std::int64_t now = WallClockNow();
    const ItemTimes stamp{now, now};
    // Climb the open path as GetParentItem would: it ends at the root and at
    // any item of type ROOT.
    int anchorIdx = m_CurrentItemIdx;
    for (;;) {
        const LogItem& item = anchorIdx == LogItem::ROOT_ITEM_IDX
                                  ? m_RootItem
                                  : m_Items[static_cast<std::size_t>(anchorIdx)];
        if (IsAnchorFor(item, type))
            break;
        if (anchorIdx == LogItem::ROOT_ITEM_IDX || item.GetType() == LogItem::ROOT) {
            anchorIdx = GetItemCount();
            AppendItem(m_CurrentItemIdx, std::string(), type, LogItem::INFO, LogItem::NONE, &stamp);
            break;
        }
        anchorIdx = item.m_ParentIdx;
    }
    return AppendItem(anchorIdx, std::move(text), LogItem::MESSAGE, status, LogItem::NONE, &stamp);
}

void RunJournal::Error(const std::string& text, LogItem::Type type) {
    const ReportLock lock(*this);
    PlaceMessage(std::string(text), LogItem::FATAL, type);
}

void RunJournal::Warning(const std::string& text, LogItem::Type type) {
    const ReportLock lock(*this);
    PlaceMessage(std::string(text), LogItem::WARNING, type);
}

void RunJournal::Info(const std::string& text, LogItem::Type type) {
    const ReportLock lock(*this);
    PlaceMessage(std::string(text), LogItem::INFO, type);
}

void RunJournal::Error(const CString& text, LogItem::Type type) {
    const ReportLock lock(*this);
    PlaceMessage(std::string(text.GetString()), LogItem::FATAL, type);
}

void RunJournal::Warning(const CString& text, LogItem::Type type) {
    const ReportLock lock(*this);
    PlaceMessage(std::string(text.GetString()), LogItem::WARNING, type);
}

void RunJournal::Info(const CString& text, LogItem::Type type) {
    const ReportLock lock(*this);
    PlaceMessage(std::string(text.GetString()), LogItem::INFO, type);
}
