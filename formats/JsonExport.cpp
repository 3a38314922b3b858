// The report as one JSON document, written item by item.
#include "codec/detail/TextOut.h"
#include "formats/Exports.h"
#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportLock.h"
#include "views/detail/FieldsJson.h"

namespace runjournal {

namespace {

// Index the report's accessors take for the root; the items themselves run from 0 to
// GetItemCount() - 1.
const int kRoot = -1;

// An enumerator's name, or null for a value outside the enumeration.
void Name(TextOut& out, const char* name) {
    // The empty string marks a value without a name. The caller writes the number in the matching
    // "_value" member, so a reader can still tell such values apart.
    if (*name == '\0') {
        out.Literal("null");
    } else {
        out.Put('"');
        out.Append(name);
        out.Put('"');
    }
}

// The fields every item has, the root included.
void ItemFields(TextOut& out, const LogItem& item, const ItemTimes& times) {
    // Writes bare members with no braces and no comma at either end; the callers must supply both.
    out.Literal("\"type\":");
    Name(out, LogItem::GetTypeName(item.GetType()));
    out.Literal(",\"type_value\":");
    out.Int(item.GetType());
    out.Literal(",\"status\":");
    Name(out, LogItem::GetStatusName(item.GetStatus()));
    out.Literal(",\"status_value\":");
    out.Int(item.GetStatus());
    out.Literal(",\"saved\":");
    Name(out, LogItem::GetSavedName(item.GetSaved()));
    out.Literal(",\"saved_value\":");
    out.Int(item.GetSaved());
    out.Literal(",\"errors\":");
    out.Int(item.GetErrorCount());
    out.Literal(",\"warnings\":");
    out.Int(item.GetWarningCount());
    out.Literal(",\"begin_ns\":");
    // Times go out as passed, in nanoseconds and without clamping, so an end of -1 appears as -1.
    out.Int(times.begin_ns);
    out.Literal(",\"end_ns\":");
    out.Int(times.end_ns);
}

// The caller has already written the "journal" key, so each path here must write exactly one JSON
// value.
void Journal(TextOut& out, const JournalLoadInfo* journal) {
    if (journal == nullptr) {
        out.Literal("null");
        return;
    }
    out.Literal("{\"format_version\":");
    out.UInt(journal->format_version);
    out.Literal(",");
    out.JsonMember("library_version", journal->library_version);
    out.Literal(",\"start_ns\":");
    out.Int(journal->start_ns);
    out.Literal(",\"ended_cleanly\":");
    if (journal->ended_cleanly)
        out.Literal("true");
    else
        out.Literal("false");
    out.Literal(",\"records\":");
    out.UInt(journal->records);
    out.Literal(",\"torn_bytes\":");
    out.UInt(journal->torn_bytes);
    out.Literal(",\"damaged_offset\":");
    // Signed, unlike the counts before it, so a negative offset keeps its sign.
    out.Int(journal->damaged_offset);
    out.Put('}');
}

// One item of the "items" array.
void ItemObject(TextOut& out, const RunJournal& report, int idx) {
    const LogItem& item = report.GetItem(idx);
    out.Literal("{\"index\":");
    out.Int(idx);
    out.Literal(",\"parent\":");
    out.Int(LogItemAccess::ParentIdx(item));
    out.Put(',');
    ItemFields(out, item, report.GetItemTimes(idx));
    out.Put(',');
    out.JsonMember("description", item.GetDescr());
    // No comma is put before this call, here or after the root's fields, so the helper has to
    // bring its own.
    detail::JsonFieldsMember(out, report.GetItemFields(idx));
    out.Put('}');
}

} // namespace

// Writes the same object as an entry of WriteJson's "items", ended by a newline instead of array
// commas.
void WriteJsonItemLine(std::ostream& stream, const RunJournal& report, int idx) {
    const ReportLock lock(report);
    TextOut out(stream);
    ItemObject(out, report, idx);
    out.Put('\n');
    out.Flush();
}

void WriteJson(std::ostream& stream, const RunJournal& report, const JournalLoadInfo* journal) {
    // Held until the function returns, so the root, the current index, the count and the items are
    // all read under one lock.
    const ReportLock lock(report);
    TextOut out(stream);
    out.Literal("{\"format\":\"runjournal-report\",\"format_version\":1,\"library_version\":\"");
    out.Append(RunJournal::GetLibraryVersion());
    out.Literal("\",\n\"journal\":");
    Journal(out, journal);
    out.Literal(",\n");
    const LogItem& root = report.GetItem(kRoot);
    out.JsonMember("description", root.GetDescr());
    out.Literal(",\n\"root\":{");
    ItemFields(out, root, report.GetItemTimes(kRoot));
    detail::JsonFieldsMember(out, report.GetItemFields(kRoot));
    out.Literal("},\n\"current_item\":");
    out.Int(report.GetCurrentItemIndex());
    out.Literal(",\"item_count\":");
    const int count = report.GetItemCount();
    out.Int(count);
    out.Literal(",\n\"items\":[");
    for (int idx = 0; idx < count; ++idx) {
        // The separator goes before each item, so none trails: two items give newline, item 0,
        // comma and newline, item 1. With no items the array holds just the newline written below.
        out.Append(idx > 0 ? ",\n" : "\n");
        ItemObject(out, report, idx);
    }
    out.Literal("\n]}\n");
    out.Flush();
}

} // namespace runjournal
