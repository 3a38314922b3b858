/*
 * Writes what happens to a report into its journal. Construction creates the journal with a
 * snapshot of the whole report, and each later notification adds a record. Most notifications
 * carry just a position, and the values are read back from the report, so they must come after the
 * change is made. The helpers at the top turn report values into the journal's own types, which
 * the loader turns back.
 */
#include "report/detail/JournalObserver.h"

#include "report/detail/FieldTable.h"
#include "report/detail/LogItemAccess.h"
#include "report/RunJournal.h"

using runjournal::journal::JournalItem;
using runjournal::journal::ReportJournal;

namespace {

runjournal::journal::Times TimesOf(const RunJournal& report, int position) {
    const ItemTimes times = report.GetItemTimes(position);
    return {times.begin_ns, times.end_ns};
}

// The description is passed as a pointer into the item, not as a copy, so the result must be used
// before the item changes or moves.
JournalItem ValuesOf(const RunJournal& report, int position) {
    const LogItem& item = report.GetItem(position);
    const LogItemAccess::ItemFields fields = LogItemAccess::FieldsOf(item);
    return {fields.idx,        fields.parentIdx,    fields.type,
            fields.status,     fields.saved,        fields.errorCount,
            fields.warningCount, &item.GetDescr(), TimesOf(report, position)};
}

// Only the member that belongs to the kind is filled, the others stay zero or empty, and a boolean
// is carried as 1 or 0. The kind is written as its number, so the order of FieldValue::Kind has to
// agree with the VALUE_ constants the loader switches on.
runjournal::journal::FieldData DataOf(const runjournal::FieldValue& value) {
    using Kind = runjournal::FieldValue::Kind;
    runjournal::journal::FieldData data{static_cast<std::uint8_t>(value.GetKind()), 0, 0.0, {}};
    switch (value.GetKind()) {
    case Kind::INTEGER:
        data.integer = value.GetInteger();
        break;
    case Kind::REAL:
        data.real = value.GetReal();
        break;
    case Kind::BOOLEAN:
        data.integer = value.GetBoolean() ? 1 : 0;
        break;
    case Kind::TEXT:
        data.text = value.GetText();
        break;
    }
    return data;
}

} // namespace

// The snapshot callback reads m_pReport, so that member has to be initialised before m_Journal. It
// writes to the journal it is given, as m_Journal has no value until the creating call returns.
JournalObserver::JournalObserver(const RunJournal& report, const std::string& path)
    : m_pReport(&report),
      m_Journal(runjournal::journal::CreateReportJournal(
          path, RunJournal::GetLibraryVersion(),
          [this](ReportJournal& journal) { WriteSnapshot(journal); })) {}

// The root goes first and the items follow in index order, because the loader appends an item only
// when its position equals the count so far and its parent is already there.
void JournalObserver::WriteSnapshot(ReportJournal& journal) const noexcept {
    journal.SnapshotBegin();
    journal.SnapshotItem(ValuesOf(*m_pReport, -1));
    // The loop ends at the first journal error, since further items would add nothing to a journal
    // that has failed.
    for (int idx = 0; idx < m_pReport->GetItemCount() && !journal.Error(); ++idx)
        journal.SnapshotItem(ValuesOf(*m_pReport, idx));
    // The fields after every item they may name.
    if (const runjournal::detail::FieldTable* fields = LogItemAccess::FieldTableOf(*m_pReport))
        fields->ForEach([&journal](std::int32_t idx, const runjournal::detail::FieldRange& range) {
            for (const runjournal::Field& field : range)
                journal.ItemFieldSet(idx, field.key, DataOf(field.value));
        });
    journal.SnapshotEnd(m_pReport->GetCurrentItemIndex());
}

// The compact record has no place for an owner, an index of its own or counts; the loader takes
// the index from the item count. An item added at 5 with parent 2 and zero counts fits, but the
// same item with errorCount 1 is written whole.
void JournalObserver::ItemAdded(int idx) noexcept {
    const JournalItem item = ValuesOf(*m_pReport, idx);
    const LogItem& stored = m_pReport->GetItem(idx);
    // A plain addition gets the compact record; anything else is the whole item.
    if (LogItemAccess::Report(stored) == m_pReport && item.idx == idx && item.parentIdx >= -1 &&
        item.parentIdx < idx && item.errorCount == 0 && item.warningCount == 0)
        m_Journal->ItemAdded(idx, item.parentIdx, item.type, item.status, item.saved, *item.descr,
                             item.times);
    else
        m_Journal->ItemAssigned(item);
}

// Both the end time and the cursor are read from the report, so it must have closed the item and
// moved the cursor before this call.
void JournalObserver::ItemClosed(int idx) noexcept {
    m_Journal->ItemClosed(idx, m_pReport->GetItemTimes(idx).end_ns,
                          m_pReport->GetCurrentItemIndex());
}

void JournalObserver::ItemChanged(int position) noexcept {
    // An item the journal has not seen yet is written when it is added.
    if (position < m_pReport->GetItemCount()) {
        JournalItem item = ValuesOf(*m_pReport, position);
        // The record must name the place that changed, whatever index the item itself holds after
        // an assignment.
        item.idx = position;
        m_Journal->ItemAssigned(item);
    }
}

// Writes just the one value that changed, so a status change does not repeat the item's
// description.
void JournalObserver::ValueChanged(int position, Value what) noexcept {
    const LogItem& item = m_pReport->GetItem(position);
    switch (what) {
    case TYPE:
        m_Journal->TypeSet(position, item.GetType());
        break;
    case STATUS:
        m_Journal->StatusSet(position, item.GetStatus());
        break;
    case SAVED:
        m_Journal->SavedSet(position, item.GetSaved());
        break;
    case DESCR:
        m_Journal->DescrSet(position, item.GetDescr());
        break;
    }
}

// The value comes from the caller and is not looked up in the field table.
void JournalObserver::FieldSet(int position, std::string_view key,
                               const runjournal::FieldValue& value) noexcept {
    m_Journal->ItemFieldSet(position, key, DataOf(value));
}

void JournalObserver::TimesChanged(int idx) noexcept {
    m_Journal->TimesSet(idx, TimesOf(*m_pReport, idx));
}

// Only the refresh itself is recorded, not the items it changed: the loader runs Refresh again on
// the same items. The flag tells it whether the refresh ran on a copy outside the report.
void JournalObserver::Refreshed(int position, int top) noexcept {
    m_Journal->Refreshed(top, position == LogItemAccess::kNotStored);
}
