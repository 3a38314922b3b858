// Name shortening: an object's name longer than 20 bytes is kept as its first
// 20 bytes, the item is opened, and a WARNING in the string table's sentence
// for its type records both names.
#include "platform/ModuleState.h"
#include "report/ReportLock.h"
#include "report/RunJournal.h"
#include "resources/ResourceIds.h"

namespace {

// The string-table id of the shortening sentence for `type`; 0 for a type
// that has none.
UINT ShorteningSentenceId(LogItem::Type type) {
    switch (type) {
    case LogItem::MODEL:
        return IDS_TRUNCATED_MODEL;
    case LogItem::PIECE:
        return IDS_TRUNCATED_PIECE;
    case LogItem::STYLE:
        return IDS_TRUNCATED_STYLE;
    case LogItem::NOTCH_TABLE:
        return IDS_TRUNCATED_NOTCH_TABLE;
    case LogItem::MARKER:
        return IDS_TRUNCATED_MARKER;
    case LogItem::RULE_TABLE:
        return IDS_TRUNCATED_RULE_TABLE;
    case LogItem::DIGITIZE_DATA:
        return IDS_TRUNCATED_DIGITIZE_DATA;
    default:
        return 0;
    }
}

} // namespace

LogItem& RunJournal::OpenShortenedItem(const std::string& shortDescr, const std::string& fullDescr,
                                       LogItem::Type type, LogItem::Status status,
                                       LogItem::Saved saved) {
    const ReportLock lock(*this);
    CString text;
    // The item is opened before the warning is added, so that the warning
    // hangs directly below it.
    const int idx = AddItem(m_CurrentItemIdx, shortDescr, type, status, saved).m_Idx;
    MoveCursorOnto(idx);
    MakeActive();

    // Read the sentence from this library's resources, not the caller's.
    AFX_MAINTAIN_STATE2 moduleState(AfxGetStaticModuleState());
    // The two names are the sentence's inserts; a translated sentence that
    // reads anything else gives way to the library's own.
    if (const UINT id = ShorteningSentenceId(type))
        text.FormatMessage(id, fullDescr.c_str(), shortDescr.c_str());
    Warning(text, LogItem::UNKNOWN);
    // The warning may have moved every item; look the new one up again.
    return GetItem(idx);
}
