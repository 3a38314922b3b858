// The trace event format: one complete event per item, nested by time, and
// an instant event per message, on one thread of one process.
#include "formats/Exports.h"

#include "codec/detail/TextOut.h"
#include "report/detail/ReportLock.h"
#include "views/detail/FieldsJson.h"
#include "views/detail/Timeline.h"

#include <algorithm>

namespace runjournal {

namespace {

// Writes a report as one JSON object: a header with the root's description, the start time and the
// library version, then an array of events. A single pass from the root at -1 to the last item
// sends each event straight to the stream, so the comma between events hangs on the index alone. A
// ReportLock is held from before the Timeline is built until after the flush, and every timestamp
// is taken relative to that Timeline's start.
const int kRoot = -1;

// An empty name means the value has none; its number is written instead, still in quotes, so that
// the JSON member is a string in both cases.
void Name(TextOut& out, const char* name, std::int32_t value) {
    out.Put('"');
    if (*name != '\0')
        out.Append(name);
    else
        out.Int(value);
    out.Put('"');
}

} // namespace

void WriteTraceEvents(std::ostream& stream, const RunJournal& report) {
    const ReportLock lock(report);
    TextOut out(stream);
    const Timeline times(report);
    out.Literal("{\"displayTimeUnit\":\"ms\",\"otherData\":{");
    out.JsonMember("report", report.GetItem(kRoot).GetDescr());
    // Quoted, because nanoseconds since 1970 are far above 2^53 and a JSON reader that keeps
    // numbers as doubles would round them.
    out.Literal(",\"start_unix_ns\":\"");
    out.Int(times.Start());
    out.Literal("\",\"library_version\":\"");
    out.Append(RunJournal::GetLibraryVersion());
    out.Literal("\"},\n\"traceEvents\":[\n");
    for (int idx = kRoot, count = report.GetItemCount(); idx < count; ++idx) {
        const LogItem& item = report.GetItem(idx);
        const ItemTimes span = times.Closed(idx);
        const bool message = idx != kRoot && item.GetType() == LogItem::MESSAGE;
        if (idx != kRoot)
            out.Literal(",\n");
        out.Put('{');
        out.JsonMember("name", item.GetDescr());
        out.Literal(",\"cat\":");
        Name(out, LogItem::GetTypeName(item.GetType()), item.GetType());
        // Microseconds since the report was made, to the nanosecond.
        out.Append(message ? ",\"ph\":\"i\",\"s\":\"t\",\"ts\":" : ",\"ph\":\"X\",\"ts\":");
        out.Fixed(ElapsedNs(times.Start(), span.begin_ns), 3);
        if (!message) {
            out.Literal(",\"dur\":");
            // A span whose end lies before its begin gets length 0 instead of a negative one.
            out.Fixed(std::max<std::int64_t>(ElapsedNs(span.begin_ns, span.end_ns), 0), 3);
        }
        out.Literal(",\"pid\":1,\"tid\":1,\"args\":{\"index\":");
        out.Int(idx);
        out.Literal(",\"status\":");
        Name(out, LogItem::GetStatusName(item.GetStatus()), item.GetStatus());
        out.Literal(",\"saved\":");
        Name(out, LogItem::GetSavedName(item.GetSaved()), item.GetSaved());
        if (times.IsOpen(idx) && idx != kRoot)
            out.Literal(",\"open\":true");
        const Fields fields = report.GetItemFields(idx);
        if (!fields.empty()) {
            out.Literal(",\"fields\":{");
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (i > 0)
                    out.Put(',');
                out.Put('"');
                out.JsonText(fields[i].key.data(), fields[i].key.size());
                out.Literal("\":");
                detail::JsonFieldValue(out, fields[i].value);
            }
            out.Put('}');
        }
        out.Literal("}}");
    }
    out.Literal("\n]}\n");
    out.Flush();
}

} // namespace runjournal
