// Name shortening: an object's name longer than 20 bytes is kept as its first
// 20 bytes, the item is opened, and a WARNING in the string table's sentence
// for its type records both names.
#include "platform/detail/ModuleState.h"
#include "report/RunJournal.h"
#include "report/detail/ChangeGroup.h"
#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportLock.h"
#include "resources/detail/ResourceIds.h"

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
    return PlaceShortenedItem(std::string(shortDescr), std::string(fullDescr), type, status, saved);
}

LogItem& RunJournal::PlaceShortenedItem(std::string&& shortDescr, std::string&& fullDescr,
                                        LogItem::Type type, LogItem::Status status,
                                        LogItem::Saved saved) {
    const ChangeGroup group(*this); // the item and its warning, or neither
    CString text;
    // The item is opened before the warning is added, so that the warning
    // hangs directly below it. Its description is copied in, since both
    // names still go into the warning.
    LogItem& item = PlaceItem(m_CurrentItemIdx, std::string(shortDescr), type, status, saved);
    MoveCursorOnto(LogItemAccess::Idx(item));
    MakeActive(TimesAt(LogItemAccess::Idx(item)).begin_ns);

    // Read the sentence from this library's resources, not the caller's.
    AFX_MAINTAIN_STATE2 moduleState(AfxGetStaticModuleState());
    // The two names are the sentence's inserts; a translated sentence that
    // reads anything else gives way to the library's own.
    if (const UINT id = ShorteningSentenceId(type))
        text.FormatMessage(id, fullDescr.c_str(), shortDescr.c_str());
    PlaceMessage(std::string(text.GetString()), LogItem::WARNING, LogItem::UNKNOWN);
    return item; // items never move
}
