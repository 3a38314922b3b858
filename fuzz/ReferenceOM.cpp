/*
 * Builds an OM version by plain scanning and checks the shape of one. Enrich walks the source
 * depth first and hands the items it keeps to AddOMItem, which merges, appends or drops each one;
 * the index it returns is the parent for the branch below. Both go by the rank that Level gives a
 * type, from 0 for ROOT to 7 for SIZE and -1 for types not listed, and BrokenOMShape tests a
 * result against the same ranks.
 */
#include "ReferenceOM.h"

#include "report/LogItemAccess.h"

#include <sstream>

namespace {

int Level(LogItem::Type type) {
    const LogItem::Type sorted[] = {LogItem::ROOT,       LogItem::FILE,  LogItem::MARKER,
                                    LogItem::MODEL,      LogItem::PIECE, LogItem::DIGITIZE_DATA,
                                    LogItem::RULE_TABLE, LogItem::SIZE};
    for (int level = 0; level < 8; ++level) {
        if (sorted[level] == type)
            return level;
    }
    return -1;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Same type, and descriptions equal up to their NUL without regard to ASCII case.
bool Equal(const LogItem& a, const LogItem& b) {
    if (a.GetType() != b.GetType())
        return false;
    const char* p = a.GetDescr().c_str();
    const char* q = b.GetDescr().c_str();
    for (; *p != '\0' && Lower(*p) == Lower(*q); ++p, ++q) {
    }
    // Equal only if both texts ended together: "abc" against "ABCD" stops at the NUL of the first
    // and compares it with 'd'.
    return Lower(*p) == Lower(*q);
}

void RaiseBy(LogItem& target, const LogItem& by) {
    if (target.GetStatus() < by.GetStatus())
        target.SetStatus(by.GetStatus());
    if (target.GetSaved() < by.GetSaved())
        target.SetSaved(by.GetSaved());
}

int AddOMItem(RunJournal& out, int parentIdx, const LogItem& item) {
    LogItem* parent = &out.GetItem(parentIdx);
    if (parent->GetType() == item.GetType()) {
        if (Equal(*parent, item))
            RaiseBy(*parent, item);
        // An unequal item of the parent's own type is dropped, but its sub-items are still placed
        // below this parent.
        return parentIdx;
    }
    const int level = Level(item.GetType());
    for (LogItem* sub = parent->GetPrevSubItem(nullptr); sub != nullptr;) {
        const int subLevel = Level(sub->GetType());
        if (Equal(*sub, item)) {
            RaiseBy(*sub, item);
            return LogItemAccess::Idx(*sub);
        }
        // Ranks 0 to 5 go down into the first lower-ranked sub-item met from the back and never
        // return: a PIECE (4) that meets a FILE (1) is added below that FILE if no equal item
        // turns up there. Other items stay with the given parent.
        if (level >= 0 && level <= 5 && subLevel != -1 && subLevel < level) {
            parent = sub;
            sub = parent->GetPrevSubItem(nullptr);
        } else {
            sub = parent->GetPrevSubItem(sub);
        }
    }
    return LogItemAccess::Idx(out.AddItem(LogItemAccess::Idx(*parent), item.GetDescr(),
                                          item.GetType(), item.GetStatus(), item.GetSaved()));
}

void Enrich(LogItem& source, RunJournal& out, int omParentIdx, int omLevel) {
    for (LogItem* sub = source.GetNextSubItem(nullptr); sub != nullptr;
         sub = source.GetNextSubItem(sub)) {
        const int level = Level(sub->GetType());
        // Below a MODEL (3) a PIECE (4) is placed and walked, while a FILE (1) matches no case and
        // is left out with its whole branch. Messages are placed without their sub-items; other
        // unranked types vanish and their sub-items move up.
        if (level >= omLevel)
            Enrich(*sub, out, AddOMItem(out, omParentIdx, *sub), level);
        else if (level == -1 && sub->GetType() == LogItem::MESSAGE)
            AddOMItem(out, omParentIdx, *sub);
        else if (level == -1)
            Enrich(*sub, out, omParentIdx, omLevel);
    }
}

} // namespace

void ReferenceOMVersion(RunJournal& source, RunJournal& out) {
    out.GetItem(-1).SetDescr(source.GetItem(-1).GetDescr());
    Enrich(source.GetItem(-1), out, -1, 0);
}

std::string BrokenOMShape(RunJournal& out) {
    std::ostringstream os;
    for (int i = 0; i < out.GetItemCount(); ++i) {
        LogItem& item = out.GetItem(i);
        const int parentIdx = LogItemAccess::ParentIdx(item);
        const LogItem::Type parentType = out.GetItem(parentIdx).GetType();
        const int level = Level(item.GetType());
        const int parentLevel = parentIdx < 0 ? 0 : Level(parentType);
        const bool object = level >= 1;
        const bool message = item.GetType() == LogItem::MESSAGE;
        if (!object && !message)
            os << "item " << i << " of type " << item.GetType() << " is neither object nor message";
        else if (object && !(parentLevel >= 0 && parentLevel < level))
            os << "object " << i << " (level " << level << ") hangs below level " << parentLevel;
        else if (message && parentLevel < 0)
            os << "message " << i << " hangs below item " << parentIdx << " of type " << parentType;
        if (os.tellp() > 0)
            break;
    }
    return os.str();
}
