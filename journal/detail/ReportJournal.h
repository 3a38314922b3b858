// ReportJournal: what a report hands its journal, change by change (not
// installed).
//
// The report calls it under its own lock rule, right after making each
// change, with the change's values; the journal never reads the report.
// Positions are indices into the report: -1 for the root, 0 .. count - 1
// for items. No call throws: a journal that cannot record a change stops
// recording, keeps the reason in Error(), and every later call does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace runjournal::journal {

// When an item began and ended, ns since the Unix epoch (end -1: still
// open), as the report's ItemTimes holds them.
struct Times {
    std::int64_t begin_ns, end_ns;
};

// A field's value: `kind` is a journal::FieldKind; a boolean is an integer
// of 0 or 1; `text` is valid for the call only.
struct FieldData {
    std::uint8_t kind;
    std::int64_t integer;
    double real;
    std::string_view text;
};

// One item as it stands.
struct JournalItem {
    std::int32_t idx, parentIdx; // idx -1: the root
    std::int32_t type, status, saved;
    std::int32_t errorCount, warningCount;
    const std::string* descr; // valid for the call only
    Times times;
};

class ReportJournal {
public:
    virtual ~ReportJournal() = default; // the end mark, then the file is closed

    // StartJournal and assignment of a whole report: SnapshotBegin, the
    // root, every item in order, SnapshotEnd with the cursor.
    virtual void SnapshotBegin() noexcept = 0;
    virtual void SnapshotItem(const JournalItem& item) noexcept = 0;
    virtual void SnapshotEnd(std::int32_t cursor) noexcept = 0;

    // A plain addition: the item's index is the count before it, its parent
    // an earlier item or the root, its counts 0.
    virtual void ItemAdded(std::int32_t idx, std::int32_t parentIdx, std::int32_t type,
                           std::int32_t status, std::int32_t saved, const std::string& descr,
                           Times times) noexcept = 0;
    virtual void ItemOpened(std::int32_t idx) noexcept = 0; // the cursor is on it; its end is -1
    virtual void ItemClosed(std::int32_t idx, std::int64_t endNs,
                            std::int32_t cursorAfter) noexcept = 0;

    // Setters on a stored item: the change itself.
    virtual void DescrSet(std::int32_t position, const std::string& descr) noexcept = 0;
    virtual void TypeSet(std::int32_t position, std::int32_t type) noexcept = 0;
    virtual void StatusSet(std::int32_t position, std::int32_t status) noexcept = 0;
    virtual void SavedSet(std::int32_t position, std::int32_t saved) noexcept = 0;
    // Field `key` of the root or an item set to `value` (also in a snapshot,
    // after its items).
    virtual void ItemFieldSet(std::int32_t position, std::string_view key,
                              const FieldData& value) noexcept = 0;
    // Assignment into a stored item (position item.idx): every value but
    // its index and parent, which stay.
    virtual void ItemAssigned(const JournalItem& item) noexcept = 0;
    virtual void TimesSet(std::int32_t position, Times times) noexcept = 0;
    virtual void Cleared() noexcept = 0;
    // Refresh of the branch whose top has index `top`, called on the item
    // stored there or, `onCopy`, on a copy the report does not store.
    virtual void Refreshed(std::int32_t top, bool onCopy) noexcept = 0;

    // The changes between the two calls belong to one public call: they are
    // recorded all or none. Groups nest; the outermost one counts.
    virtual void BeginGroup() noexcept = 0;
    virtual void EndGroup() noexcept = 0;

    virtual void Sync() noexcept = 0;                   // everything on stable storage
    virtual std::error_code Error() const noexcept = 0; // why recording stopped, if it did
};

// Creates the journal file at `path`, which must not exist, with its header
// (which names `libraryVersion`), and has `writeSnapshot` write the report
// into it as it stands (SnapshotBegin .. SnapshotEnd). Throws
// std::filesystem::filesystem_error when the file cannot be made or the
// snapshot not written; then no file is left.
std::unique_ptr<ReportJournal>
CreateReportJournal(const std::string& path, const char* libraryVersion,
                    const std::function<void(ReportJournal&)>& writeSnapshot);

} // namespace runjournal::journal
