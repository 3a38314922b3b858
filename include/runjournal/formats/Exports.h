// Exchange formats: a report written for the tools already in use (JSON,
// JUnit XML, OpenTelemetry's OTLP/JSON, trace events), and read back from
// its JSON form.
//
// Every writer streams: it walks the report once, in index order, and holds
// no document in memory, only a few integers per item where a format needs
// an item's sub-items before its end (OTLP's span events). Descriptions are
// bytes: valid UTF-8 goes out as text; docs/exchange-formats.md says what
// each format does with the rest. A writer throws std::ios_base::failure
// when the stream fails; what it wrote until then stays in the stream.
#pragma once

#include "platform/Export.h"
#include "report/RunJournal.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>

namespace runjournal {

// Where a report came from, for the formats' headers: a report loaded from a
// journal passes the JournalLoadInfo that RunJournal::LoadJournal filled; a
// report built in memory passes null.

// The report as one JSON document (docs/schema/report.schema.json): its
// header, then every item as one object of the array "items", in index order.
RJ_API void WriteJson(std::ostream& out, const RunJournal& report,
                      const JournalLoadInfo* journal = nullptr);
// One item (idx 0 up) as WriteJson writes it in "items", and a line feed: a
// line of JSON Lines (`rj text -o json`).
RJ_API void WriteJsonItemLine(std::ostream& out, const RunJournal& report, int idx);

// Thrown by ReadJson: what is wrong and at which byte offset of the input.
class RJ_API JsonImportError : public std::runtime_error {
public:
    JsonImportError(const std::string& what, std::uint64_t offset);
    std::uint64_t Offset() const { return m_Offset; }

private:
    std::uint64_t m_Offset;
};

// Rebuilds the report WriteJson wrote: the same items, fields, counts,
// cursor and times. Reads as it goes (no document tree). Throws
// JsonImportError for input that is not such a document. When `journal` is
// given, it receives the header's journal fields (all zero when the
// document has none).
RJ_API RunJournal ReadJson(std::istream& in, JournalLoadInfo* journal = nullptr);
// ReadJson of the file at `path`, which must be a regular file: a FIFO,
// a device or a folder is refused at once, never waited on. Throws
// std::filesystem::filesystem_error when the file cannot be opened or read.
RJ_API RunJournal ReadJsonFile(const std::string& path, JournalLoadInfo* journal = nullptr);

// JUnit XML: one <testsuite> per activity (items outside every activity go
// to a suite named after the report), one <testcase> per FILE and MODEL
// item, each FATAL message a <failure> naming its path of items, warnings
// and information in the case's <system-out>.
RJ_API void WriteJUnit(std::ostream& out, const RunJournal& report);

struct OtlpOptions {
    std::size_t spans_per_line = 512; // spans (or log records) per OTLP/JSON line
};
// OTLP/JSON as the OpenTelemetry file exporter writes it, one export request
// per line: first the spans (an ExportTraceServiceRequest per batch), then
// the messages as log records (an ExportLogsServiceRequest per batch).
// docs/otlp-mapping.md gives the mapping.
RJ_API void WriteOtlp(std::ostream& out, const RunJournal& report,
                      const JournalLoadInfo* journal = nullptr,
                      const OtlpOptions& options = OtlpOptions());

// The trace event format read by trace viewers: every item that is not a
// message as a complete event ("ph":"X"), messages as instant events, times
// in microseconds since the report was constructed.
RJ_API void WriteTraceEvents(std::ostream& out, const RunJournal& report);

} // namespace runjournal
