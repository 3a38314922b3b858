// The reference OM version and export, on report states: every placement
// scans the candidate parent's sub-items backwards, as the rules are
// written, without any index.
#include "oracle/ReportModel.h"

#include <cstring>
#include <sstream>

namespace {

// Maps A-Z alone and consults no locale; bytes from 0x80 up stay as they are.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Same type, and descriptions equal up to their NUL without regard to ASCII case.
bool Equal(const ItemState& a, const ItemState& b) {
    if (a.type != b.type)
        return false;
    const char* p = a.descr.c_str();
    const char* q = b.descr.c_str();
    // Stops at the first difference or at the end of `p`; a shorter `q` ends the loop too, since
    // its NUL differs. "AB" against "abc" stops at NUL against 'c', so the result is false.
    for (; *p != '\0' && Lower(*p) == Lower(*q); ++p, ++q) {
    }
    return Lower(*p) == Lower(*q);
}

// Moves status and saved upwards in enumerator order and never down, so merging a milder duplicate
// changes nothing.
void RaiseBy(ItemState& target, const ItemState& by) {
    if (target.status < by.status)
        target.status = by.status;
    if (target.saved < by.saved)
        target.saved = by.saved;
}

// Places `item` in `out` below or at `parentIdx`; returns where it went.
int AddOMItem(ReportState& out, ActiveReport& active, int parentIdx, const ItemState& item) {
    // An item of the parent's own type gets no place of its own. Its sub-items then go below that
    // parent, even when the descriptions differ.
    if (out.At(parentIdx).type == item.type) {
        if (Equal(out.At(parentIdx), item))
            RaiseBy(out.At(parentIdx), item);
        return parentIdx;
    }
    const int level = ExpectOMLevel(item.type);
    // Looks from the last sub-item backwards. On a sub-item of a lower level the search moves down
    // into it and does not come back to its siblings: a PIECE (4) placed at the root goes into the
    // last MODEL (3) it meets. Rule tables (6), sizes (7) and messages (-1) do not descend.
    for (int sub = ExpectPrevSubItem(out, parentIdx, kNoItem); sub != kNoItem;) {
        if (Equal(out.At(sub), item)) {
            RaiseBy(out.At(sub), item);
            return sub;
        }
        const int subLevel = ExpectOMLevel(out.At(sub).type);
        if (level >= 0 && level <= 5 && subLevel != -1 && subLevel < level) {
            parentIdx = sub;
            sub = ExpectPrevSubItem(out, parentIdx, kNoItem);
        } else {
            sub = ExpectPrevSubItem(out, parentIdx, sub);
        }
    }
    // With a name that gets shortened, the item lands below the cursor of `out`, not below
    // parentIdx.
    return ExpectAddItem(out, active, parentIdx, item.descr, item.type, item.status, item.saved);
}

// Walks the source depth first. A placed object becomes the parent for its own branch, and its
// level the lowest one accepted there; an object below that level is dropped with its branch. A
// type without a level, such as STYLE, is skipped but its sub-items are still walked, so a MODEL
// in a STYLE in a FILE lands below the FILE.
void Enrich(const ReportState& source, int sourceIdx, ReportState& out, ActiveReport& active,
            int omParentIdx, int omLevel) {
    for (int sub = ExpectNextSubItem(source, sourceIdx, kNoItem); sub != kNoItem;
         sub = ExpectNextSubItem(source, sourceIdx, sub)) {
        const ItemState& item = source.items[static_cast<std::size_t>(sub)];
        const int level = ExpectOMLevel(item.type);
        if (level >= omLevel)
            Enrich(source, sub, out, active, AddOMItem(out, active, omParentIdx, item), level);
        else if (level == -1 && item.type == LogItem::MESSAGE)
            AddOMItem(out, active, omParentIdx, item);
        else if (level == -1)
            Enrich(source, sub, out, active, omParentIdx, omLevel);
    }
}

} // namespace

RecordState RecordOf(const ItemState& item) {
    RecordState record = {item.type,  item.idx,        item.parentIdx,    item.status,
                          item.saved, item.errorCount, item.warningCount, {}};
    const char* text = item.descr.c_str();
    // A description of 256 bytes or more fills the field and leaves no terminating NUL.
    for (std::size_t i = 0; i < sizeof record.descr && text[i] != '\0'; ++i)
        record.descr[i] = text[i];
    return record;
}

int ExpectOMLevel(LogItem::Type type) {
    const LogItem::Type byLevel[] = {LogItem::ROOT,       LogItem::FILE,  LogItem::MARKER,
                                     LogItem::MODEL,      LogItem::PIECE, LogItem::DIGITIZE_DATA,
                                     LogItem::RULE_TABLE, LogItem::SIZE};
    for (int level = 0; level < 8; ++level) {
        if (byLevel[level] == type)
            return level;
    }
    return -1;
}

void ExpectOMVersion(const ReportState& source, ReportState& out, ActiveReport& active) {
    out.root.descr = source.root.descr;
    // Both walks start at the root, index -1, with level 0 as the floor. Apart from its
    // description, the source's root passes nothing on.
    Enrich(source, -1, out, active, -1, 0);
}

std::string BrokenOMShape(const ReportState& om) {
    std::ostringstream os;
    for (std::size_t i = 0; i < om.items.size(); ++i) {
        const ItemState& item = om.items[i];
        const int parentIdx = item.parentIdx;
        const LogItem::Type parentType = om.At(parentIdx).type;
        const int level = ExpectOMLevel(item.type);
        const int parentLevel = parentIdx < 0 ? 0 : ExpectOMLevel(parentType);
        // Level 0 is left out, so an item of type ROOT inside the array counts as broken.
        const bool object = level >= 1;
        const bool message = item.type == LogItem::MESSAGE;
        if (!object && !message)
            os << "item " << i << " of type " << item.type << " is neither object nor message";
        else if (object && !(parentLevel >= 0 && parentLevel < level))
            os << "object " << i << " (level " << level << ") hangs below level " << parentLevel;
        else if (message && parentLevel < 0)
            os << "message " << i << " hangs below item " << parentIdx << " of type " << parentType;
        if (os.tellp() > 0)
            break;
    }
    return os.str();
}

ExportState ExpectExport(const ReportState& source) {
    // Which report owns the working copy reaches no record; the source's
    // owner stands in for it.
    ReportState work = EmptyReportState(source.root.report, "");
    ActiveReport active = nullptr;
    ExpectOMVersion(source, work, active);
    // Has to come before the status is read below: a FATAL message deep in the tree reaches the
    // root here and turns success to false.
    ExpectRefresh(work, work.root, -1);
    ExportState result{work.root.status == LogItem::INFO, {}};
    result.records.reserve(work.items.size() + 1);
    // The root takes record 0, so item i is found in record i + 1.
    result.records.push_back(RecordOf(work.root));
    for (const ItemState& item : work.items)
        result.records.push_back(RecordOf(item));
    return result;
}
