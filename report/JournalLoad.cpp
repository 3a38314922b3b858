// RunJournal::LoadJournal: the report rebuilt from the values its journal's
// records hold, each item built once, in place.
#include "report/detail/JournalLoad.h"

#include "journal/detail/JournalFormat.h"
#include "journal/detail/JournalReader.h"
#include "platform/detail/SequentialFile.h"
#include "report/detail/LogItemAccess.h"

#include <limits>
#include <memory>

using runjournal::journal::RecordSink;

namespace {

ItemTimes TimesOf(runjournal::journal::Times times) {
    return {times.begin_ns, times.end_ns};
}

// The report being rebuilt is no one else's yet: its count is read without
// the lock rule's look at the hook, once per record.
int Count(const RunJournal& report) {
    // Fits an int because ItemAdded and ItemState refuse to append once the count has reached the
    // int32 maximum.
    return static_cast<int>(LogItemAccess::Items(report).size());
}

// With 3 items the accepted positions are -1 to 2; with an empty report only -1, the root, passes.
bool IsPosition(const RunJournal& report, std::int32_t position) {
    return position >= -1 && position < Count(report); // the root or an item
}

// Applies journal records to a report, one method call per record. Each method checks what it
// checks before it changes anything, and returns an empty string once the record is applied or a
// sentence saying why it was refused, so a refused record leaves the report as it stood.
class ReportBuilder final : public RecordSink {
public:
    explicit ReportBuilder(RunJournal& report) : m_Result(report) {}
    bool SnapshotRead() const { return m_SnapshotRead; }

    std::string ItemAdded(const Added& item, std::string_view descr) override;
    std::string ItemState(const State& item, std::string_view descr) override;
    std::string ItemOpened(std::int32_t idx) override;
    std::string ItemClosed(std::int32_t idx, std::int64_t endNs, std::int32_t cursor) override;
    std::string Cursor(std::int32_t cursor) override;
    std::string Cleared() override;
    std::string Refreshed(std::int32_t position, std::int32_t top) override;
    std::string TimesSet(std::int32_t position, runjournal::journal::Times times) override;
    std::string SnapshotBegin() override;
    std::string SnapshotEnd() override;
    std::string FieldSet(std::int32_t position, std::uint8_t field, std::int32_t value) override;
    std::string DescrSet(std::int32_t position, std::string_view descr) override;
    std::string ItemFieldSet(std::int32_t position, std::string_view key,
                             const runjournal::journal::FieldData& value) override;

private:
    // Records go to the staged report from SnapshotBegin until SnapshotEnd, and to the result
    // otherwise. Both calls change the answer, so each method asks anew and keeps no reference
    // between records.
    RunJournal& Target() { return m_Staging ? *m_Staging : m_Result; }

    RunJournal& m_Result;
    std::unique_ptr<RunJournal> m_Staging; // a snapshot being read
    // Set by the first SnapshotEnd and not taken back; Load reads it to decide who supplies the
    // root's times.
    bool m_SnapshotRead = false;
};

std::string ReportBuilder::ItemAdded(const Added& item, std::string_view descr) {
    RunJournal& report = Target();
    const std::int32_t idx = Count(report);
    // Stops one short of the last index an int32 could hold, so that the count after the append
    // still fits what Count returns.
    if (idx == std::numeric_limits<std::int32_t>::max())
        return "more items than an index can name";
    // The parent is stored as a distance back from the new item's index. For a new item 5,
    // distance 1 gives parent 4 and distance 6 gives -1, the root; 0 would name the item itself
    // and 7 would point before the root. The comparison is made in 64 bits, before the narrowing
    // cast below, so the parent computed there lies between -1 and idx - 1.
    if (item.distance < 1 || item.distance > static_cast<std::uint64_t>(idx) + 1)
        return "an added item names a parent outside the report";
    const auto parentIdx =
        static_cast<std::int32_t>(idx - static_cast<std::int64_t>(item.distance));
    LogItemAccess::AppendLoaded(report, parentIdx, std::string(descr),
                                static_cast<LogItem::Type>(item.type),
                                static_cast<LogItem::Status>(item.status),
                                static_cast<LogItem::Saved>(item.saved), TimesOf(item.times));
    // An item that was added without being opened leaves the cursor where it was.
    if (item.opened)
        LogItemAccess::SetCursor(report, idx);
    return {};
}

// Serves both to overwrite and to append, by position: in a report of 3 items, -1 to 2 replace the
// values of the root or a stored item, 3 appends a new one, and 4 is refused because it would
// leave a gap.
std::string ReportBuilder::ItemState(const State& item, std::string_view descr) {
    RunJournal& report = Target();
    // An item that named another report names this one now: that report
    // is not in the journal.
    const LogItemAccess::ItemFields fields{item.ownerNone ? nullptr : &report,
                                           item.parentIdx,
                                           item.idx,
                                           static_cast<LogItem::Type>(item.type),
                                           static_cast<LogItem::Status>(item.status),
                                           static_cast<LogItem::Saved>(item.saved),
                                           item.errorCount,
                                           item.warningCount};
    const int count = Count(report);
    if (item.position < -1 || item.position > count)
        return "an item state names no item";
    if (item.position == count) {
        if (count == std::numeric_limits<std::int32_t>::max())
            return "more items than an index can name";
        // Every item's parent is the root or an earlier item: Refresh and
        // every walk rely on it.
        if (item.parentIdx < -1 || item.parentIdx >= count)
            return "an item names a parent outside the report";
        LogItemAccess::Append(report, fields, std::string(descr), TimesOf(item.times));
        return {};
    }
    LogItemAccess::SetStoredValues(report.GetItem(item.position), fields, std::string(descr));
    // The times are not among the fields handed over above, so they are written separately.
    LogItemAccess::SetTimes(report, item.position, TimesOf(item.times));
    return {};
}

// The root is refused here, unlike in Cursor. The item keeps its begin time but loses any earlier
// end time, so one that is opened again counts as running until ItemClosed writes a new end.
std::string ReportBuilder::ItemOpened(std::int32_t idx) {
    RunJournal& report = Target();
    if (idx < 0 || idx >= Count(report))
        return "an opened item is no item";
    LogItemAccess::SetCursor(report, idx);
    ItemTimes times = report.GetItemTimes(idx);
    times.end_ns = -1;
    LogItemAccess::SetTimes(report, idx, times);
    return {};
}

// The cursor is taken from the record and not worked out from the item's parent. It may be -1, the
// root, while the closed item may not; both are checked before either the end time or the cursor
// is written.
std::string ReportBuilder::ItemClosed(std::int32_t idx, std::int64_t endNs, std::int32_t cursor) {
    RunJournal& report = Target();
    if (idx < 0 || idx >= Count(report) || !IsPosition(report, cursor))
        return "a closed item or the cursor is no item";
    ItemTimes times = report.GetItemTimes(idx);
    times.end_ns = endNs;
    LogItemAccess::SetTimes(report, idx, times);
    LogItemAccess::SetCursor(report, cursor);
    return {};
}

std::string ReportBuilder::Cursor(std::int32_t cursor) {
    RunJournal& report = Target();
    if (!IsPosition(report, cursor))
        return "the cursor is no item";
    LogItemAccess::SetCursor(report, cursor);
    return {};
}

// Inside a snapshot this empties the staged report alone; the result keeps its items until
// SnapshotEnd.
std::string ReportBuilder::Cleared() {
    Target().Clear();
    return {};
}

std::string ReportBuilder::Refreshed(std::int32_t position, std::int32_t top) {
    RunJournal& report = Target();
    if (position < LogItemAccess::kNotStored || position >= Count(report))
        return "a refresh names no item";
    // Every item read names the root or an earlier item as its parent (the
    // records that append items check it), so the roll-up stays inside the
    // report without a look at every item.
    if (position == LogItemAccess::kNotStored) {
        // It ran on a copy: a copy of the root in its place rolls up the
        // same items.
        LogItem copy = report.GetItem(-1);
        // The copy is given this report and the index `top`, so that its Refresh looks for the
        // items below `top`. The copy's own totals are dropped with it on return.
        LogItemAccess::ItemFields fields = LogItemAccess::FieldsOf(copy);
        fields.report = &report;
        fields.idx = top;
        LogItemAccess::SetFields(copy, fields, copy.GetDescr());
        copy.Refresh();
    } else {
        report.GetItem(position).Refresh();
    }
    return {};
}

std::string ReportBuilder::TimesSet(std::int32_t position, runjournal::journal::Times times) {
    RunJournal& report = Target();
    if (!IsPosition(report, position))
        return "a times record names no item";
    LogItemAccess::SetTimes(report, position, TimesOf(times));
    return {};
}

std::string ReportBuilder::SnapshotBegin() {
    // A second begin would throw away the part already staged, so it is refused.
    if (m_Staging)
        return "a snapshot begins inside a snapshot";
    m_Staging = std::make_unique<RunJournal>();
    return {};
}

std::string ReportBuilder::SnapshotEnd() {
    if (!m_Staging)
        return "a snapshot ends that did not begin";
    // The whole report is replaced in one step, including whatever earlier records had built. It
    // is moved into the existing object because Load holds that same report and returns it.
    m_Result = std::move(*m_Staging);
    // Without this, Target would go on choosing the moved-from report for the records that follow.
    m_Staging.reset();
    m_SnapshotRead = true;
    return {};
}

std::string ReportBuilder::FieldSet(std::int32_t position, std::uint8_t field, std::int32_t value) {
    RunJournal& report = Target();
    if (!IsPosition(report, position))
        return "a field record names no item";
    LogItem& item = report.GetItem(position);
    switch (field) {
    case journal::FIELD_TYPE:
        LogItemAccess::TypeOf(item) = static_cast<LogItem::Type>(value);
        break;
    case journal::FIELD_STATUS:
        LogItemAccess::StatusOf(item) = static_cast<LogItem::Status>(value);
        break;
    // Every field code other than the two above is written as the saved value.
    default:
        LogItemAccess::SavedOf(item) = static_cast<LogItem::Saved>(value);
        break;
    }
    return {};
}

std::string ReportBuilder::DescrSet(std::int32_t position, std::string_view descr) {
    RunJournal& report = Target();
    if (!IsPosition(report, position))
        return "a description record names no item";
    // Copies by length, since a string view need not end in a zero byte and may hold one inside.
    LogItemAccess::DescrOf(report.GetItem(position)).assign(descr.data(), descr.size());
    return {};
}

std::string ReportBuilder::ItemFieldSet(std::int32_t position, std::string_view key,
                                        const runjournal::journal::FieldData& value) {
    RunJournal& report = Target();
    if (!IsPosition(report, position))
        return "a field record names no item";
    LogItem& item = report.GetItem(position);
    switch (value.kind) {
    case journal::VALUE_INTEGER:
        item.SetField(key, value.integer);
        break;
    case journal::VALUE_REAL:
        item.SetField(key, value.real);
        break;
    case journal::VALUE_BOOLEAN:
        // A boolean travels in the integer member; the comparison passes on a bool and not a
        // number, so 0 becomes false and anything else true.
        item.SetField(key, value.integer != 0);
        break;
    default:
        item.SetField(key, runjournal::FieldValue(value.text));
        break;
    }
    return {};
}

RunJournal Load(runjournal::journal::ByteSource& source, const std::string& path,
                JournalLoadInfo* info) {
    JournalLoadInfo local;
    // The reader and the time fallback below need somewhere to put and find the journal's details
    // even when the caller passes null.
    JournalLoadInfo& out = info != nullptr ? *info : local;
    RunJournal report;
    // Keeps a reference to `report`, which therefore has to be declared first and outlive it.
    ReportBuilder builder(report);
    runjournal::journal::ReadJournal(source, path, builder, out);
    // Until the first snapshot is read whole, the report is an empty one
    // begun when the journal was; a snapshot cut off by the end leaves the
    // report as it was before it.
    if (!builder.SnapshotRead())
        LogItemAccess::SetTimes(report, -1, {out.start_ns, -1});
    return report;
}

} // namespace

// Takes the same route as LoadJournal, but over bytes in memory; `path` is not opened here, only
// handed on to the reader.
RunJournal ReadJournal(const char* data, std::size_t size, const std::string& path,
                       JournalLoadInfo* info) {
    runjournal::journal::MemorySource source(data, size);
    return Load(source, path, info);
}

RunJournal RunJournal::LoadJournal(const std::string& path, JournalLoadInfo* info) {
    // Declared before the source that is built on it, so that it is destroyed after it.
    SequentialFile file(path);
    runjournal::journal::FileSource source(file);
    return Load(source, path, info);
}
