// The whole-tree walks exactly as first designed: every visited item scans
// the whole item array for its sub-items, and each walk recurses as deep as
// the tree. Quadratic and stack-bound, kept as the reference the library's
// own walks are compared with.
#pragma once

#include "report/LogItemAccess.h"
#include "report/RunJournal.h"
#include "views/NetRecords.h"

#include <memory>
#include <string>

namespace reference {

// Works bottom up: the item's counts restart from its own share, then every sub-item is refreshed
// and added in. Counts are therefore rebuilt on each call, but the status is only ever raised, so
// an item already at WARNING stays there even if nothing below it warns. An item without a report
// is left untouched and gives false.
inline bool Refresh(LogItem& item) {
    RunJournal* report = LogItemAccess::Report(item);
    if (report == nullptr)
        return false;
    const bool message = item.GetType() == LogItem::MESSAGE;
    // The condition is stored as 1 or 0: a FATAL message counts itself once, while a file marked
    // FATAL adds nothing of its own.
    LogItemAccess::ErrorCount(item) = message && item.GetStatus() == LogItem::FATAL;
    LogItemAccess::WarningCount(item) = message && item.GetStatus() == LogItem::WARNING;
    for (int i = 0; i < report->GetItemCount(); ++i) {
        LogItem& sub = report->GetItem(i);
        if (LogItemAccess::ParentIdx(sub) != LogItemAccess::Idx(item))
            continue;
        // Must come before the lines below, which read the status and counts that this call
        // settles.
        Refresh(sub);
        // Only WARNING and FATAL travel upwards. A sub-item with a status outside the enumeration
        // leaves the parent's status alone, yet its counts are still added.
        if (sub.GetStatus() == LogItem::FATAL)
            item.SetStatus(LogItem::FATAL);
        else if (sub.GetStatus() == LogItem::WARNING && item.GetStatus() != LogItem::FATAL)
            item.SetStatus(LogItem::WARNING);
        LogItemAccess::ErrorCount(item) += sub.GetErrorCount();
        LogItemAccess::WarningCount(item) += sub.GetWarningCount();
    }
    return true;
}

inline const char* StatusName(LogItem::Status status) {
    static const char* const names[] = {"INFO", "WARNING", "FATAL"};
    // A status can hold a value outside the enumeration, so the range is tested before indexing;
    // -1 or 3 gives an empty name.
    return status >= 0 && status <= 2 ? names[status] : "";
}

inline const char* TypeName(LogItem::Type type) {
    static const char* const names[] = {"",      "",      "ACTIVITY",     "FILE", "MODEL",
                                        "STYLE", "PIECE", "RULE_TABLE",   "SIZE", "",
                                        "",      "",      "DIGITIZE_DATA"};
    return type >= 0 && type <= 12 ? names[type] : "";
}

inline const char* SavedName(LogItem::Saved saved) {
    static const char* const names[] = {"", "NOT_SAVED", "SAVED"};
    return saved >= 0 && saved <= 2 ? names[saved] : "";
}

// An item below the minimum status hides its whole subtree, even sub-items that would pass by
// themselves. Warnings deep in the tree show up only once Refresh has raised the items above them.
inline void TextForm(LogItem& item, CString& out, LogItem::Status minStatus, int depth) {
    if (item.GetStatus() < minStatus)
        return;
    // Zero or negative depths indent nothing. Starting at -2, the first three levels (-2, -1, 0)
    // stand at the margin and the fourth gets four spaces.
    for (int i = 0; i < depth; ++i)
        out += "    ";
    if (item.GetType() == LogItem::MESSAGE) {
        out += StatusName(item.GetStatus());
        out += ": ";
    } else if (item.GetType() != LogItem::UNKNOWN && item.GetType() != LogItem::ROOT) {
        out += TypeName(item.GetType());
        out += ": ";
    }
    // Passed as a C string, so a description with a NUL inside is printed only up to it.
    out += item.GetDescr().c_str();
    out += " ";
    if (item.GetSaved() != LogItem::NONE) {
        out += "(";
        out += SavedName(item.GetSaved());
        out += ") ";
    }
    RunJournal* report = LogItemAccess::Report(item);
    // Without a report there is no item array to search for sub-items, so the line is closed with
    // a marker instead.
    if (report == nullptr) {
        out += " <Not registered Log Item>\n";
        return;
    }
    out += "\n";
    for (int i = 0; i < report->GetItemCount(); ++i) {
        LogItem& sub = report->GetItem(i);
        if (LogItemAccess::ParentIdx(sub) == LogItemAccess::Idx(item))
            TextForm(sub, out, minStatus, depth + 1);
    }
}

// Case-insensitive comparison of ASCII letters up to the first zero byte.
inline bool EqualNoCase(const std::string& a, const std::string& b) {
    // Bytes other than A to Z are compared as they are. Since the loop stops at the first NUL,
    // "Front\0a" equals "front\0b".
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    for (const char *p = a.c_str(), *q = b.c_str();; ++p, ++q) {
        if (lower(static_cast<unsigned char>(*p)) != lower(static_cast<unsigned char>(*q)))
            return false;
        if (*p == '\0')
            return true;
    }
}

// Merging never lowers a value: an INFO item merged into a WARNING one leaves WARNING, and SAVED
// wins over NOT_SAVED.
inline void RaiseBy(LogItem& target, const LogItem& by) {
    if (target.GetStatus() < by.GetStatus())
        target.SetStatus(by.GetStatus());
    if (target.GetSaved() < by.GetSaved())
        target.SetSaved(by.GetSaved());
}

// Returns the item of the OM report that stands for the given one, either found or newly added. A
// candidate of the same type is returned whatever its name, but takes over status and saved state
// only when the names match.
inline LogItem& AddOMItem(LogItem& candidate, LogItem& item) {
    const int level = LogItemAccess::OMLevel(item.GetType());
    LogItem* parent = &candidate;
    if (parent->GetType() == item.GetType()) {
        if (EqualNoCase(parent->GetDescr(), item.GetDescr()))
            RaiseBy(*parent, item);
        return *parent;
    }
    LogItem* sub = parent->GetPrevSubItem(nullptr);
    while (sub != nullptr) {
        const int subLevel = LogItemAccess::OMLevel(sub->GetType());
        if (sub->GetType() == item.GetType() && EqualNoCase(sub->GetDescr(), item.GetDescr())) {
            RaiseBy(*sub, item);
            return *sub;
        }
        // A sub-item of a lower level becomes the new parent and the search restarts among its own
        // sub-items, never coming back up. An item of level -1, such as a message, does not
        // descend and is matched only against direct sub-items of the candidate.
        if (level >= 0 && level <= 5 && subLevel != -1 && subLevel < level) {
            parent = sub;
            sub = parent->GetPrevSubItem(nullptr);
            continue;
        }
        sub = parent->GetPrevSubItem(sub);
    }
    return LogItemAccess::Report(*parent)->AddItem(LogItemAccess::Idx(*parent), item.GetDescr(),
                                                   item.GetType(), item.GetStatus(),
                                                   item.GetSaved());
}

inline void EnrichOM(LogItem& source, RunJournal& out, int omParentIdx, int omLevel) {
    for (LogItem* sub = source.GetNextSubItem(nullptr); sub != nullptr;
         sub = source.GetNextSubItem(sub)) {
        // Looked up by index for each sub-item, so no reference into the growing report is used
        // after items were added to it.
        LogItem& parent = out.GetItem(omParentIdx);
        const int level = LogItemAccess::OMLevel(sub->GetType());
        // With omLevel 2, a sub-item of level 2 or more is placed and its own sub-items go below
        // it; one of level 1 is dropped with its whole subtree. A non-message of level -1 is left
        // out, but its sub-items are handed to the same parent.
        if (level >= omLevel) {
            const int placed = LogItemAccess::Idx(AddOMItem(parent, *sub));
            EnrichOM(*sub, out, placed, level);
        } else if (level == -1 && sub->GetType() == LogItem::MESSAGE) {
            AddOMItem(parent, *sub);
        } else if (level == -1) {
            EnrichOM(*sub, out, omParentIdx, omLevel);
        }
    }
}

// Only the root's description is replaced; items already in the target stay and can be merged
// into.
inline bool CreateOMVersion(RunJournal& source, RunJournal& out) {
    out.GetItem(-1).SetDescr(source.GetItem(-1).GetDescr());
    EnrichOM(source.GetItem(-1), out, -1, 0);
    return true;
}

// The export's records: the root of the refreshed OM version, then its items.
struct Export {
    bool success = false;
    std::unique_ptr<_NET_LogItem[]> records;
    int count = 0;
};

inline Export MakeExport(RunJournal& report) {
    Export result;
    RunJournal work("");
    CreateOMVersion(report, work);
    // The roll-up runs on the working copy, after it is complete, so success reflects every item
    // that reached the OM version and the given report is not refreshed.
    Refresh(work.GetItem(-1));
    result.success = work.GetItem(-1).GetStatus() == LogItem::INFO;
    // One more than the items, because the root (index -1) goes into record 0 and item i into
    // record i + 1.
    result.count = work.GetItemCount() + 1;
    result.records.reset(new _NET_LogItem[static_cast<std::size_t>(result.count)]);
    for (int i = -1; i < work.GetItemCount(); ++i)
        result.records[static_cast<std::size_t>(i + 1)].Set(work.GetItem(i));
    return result;
}

} // namespace reference
