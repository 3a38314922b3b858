// OTLP/JSON: items as spans, messages as span events and log records.
//
// A first pass gives every item its span (its own, or for a message the
// span of the nearest item above it that is not a message) and chains each
// span's messages; the spans then go out in index order, each with its
// events, a fixed number of spans to a line, and after them the log records.
#include "formats/Exports.h"

#include "codec/detail/TextOut.h"
#include "formats/detail/ItemChains.h"
#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportLock.h"
#include "views/detail/FieldsJson.h"
#include "views/detail/Timeline.h"

#include <cmath>
#include <vector>

namespace runjournal {

namespace {

const int kRoot = -1;

// A 64-bit mix with full avalanche (the finaliser of splitmix64).
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

class OtlpWriter {
public:
    OtlpWriter(std::ostream& stream, const RunJournal& report, const JournalLoadInfo* journal,
               const OtlpOptions& options)
        : m_Out(stream), m_Report(report), m_Journal(journal), m_Times(report),
          m_PerLine(options.spans_per_line == 0 ? 1 : options.spans_per_line),
          m_Count(report.GetItemCount()), m_SpanOf(static_cast<std::size_t>(m_Count)),
          m_Events(m_Count) {
        // The trace id comes from what identifies the run: when its report
        // was made and its description; the same journal always gives the
        // same ids.
        std::uint64_t seed = Mix(static_cast<std::uint64_t>(m_Times.Start()));
        for (const char c : report.GetItem(kRoot).GetDescr())
            seed = Mix(seed ^ static_cast<unsigned char>(c));
        m_TraceHigh = Mix(seed ^ 0x5452414345ULL);
        m_TraceLow = Mix(m_TraceHigh ^ seed);
        if (m_TraceHigh == 0 && m_TraceLow == 0)
            m_TraceLow = 1;
        // Every span and log record repeats the trace id: its hex digits once.
        static const char digits[] = "0123456789abcdef";
        for (int i = 0; i < 32; ++i) {
            const std::uint64_t half = i < 16 ? m_TraceHigh : m_TraceLow;
            m_TraceHex[i] = digits[(half >> (60 - 4 * (i % 16))) & 0xF];
        }
    }

    void Write() {
        for (int idx = 0; idx < m_Count; ++idx) {
            const LogItem& item = m_Report.GetItem(idx);
            const int parent = LogItemAccess::ParentIdx(item);
            const int parentSpan = parent < 0 ? kRoot : m_SpanOf[static_cast<std::size_t>(parent)];
            if (item.GetType() == LogItem::MESSAGE) {
                m_SpanOf[static_cast<std::size_t>(idx)] = parentSpan;
                m_Events.Append(parentSpan, idx);
            } else {
                m_SpanOf[static_cast<std::size_t>(idx)] = idx;
            }
        }
        Lines(true);
        Lines(false);
        m_Out.Flush();
    }

private:
    std::uint64_t SpanId(int idx) const {
        const std::uint64_t id = Mix(m_TraceLow ^ Mix(static_cast<std::uint64_t>(idx) + 2));
        return id == 0 ? 1 : id;
    }

    void TraceId() { m_Out.Append(m_TraceHex, sizeof m_TraceHex); }

    void Nanos(std::int64_t ns) {
        m_Out.Put('"');
        m_Out.Int(ns < 0 ? 0 : ns);
        m_Out.Put('"');
    }

    void Key(const char* key) {
        m_Out.Literal("{\"key\":\"");
        m_Out.Append(key);
        m_Out.Literal("\",\"value\":");
    }

    void IntAttribute(const char* key, std::int64_t value) {
        Key(key);
        m_Out.Literal("{\"intValue\":\"");
        m_Out.Int(value);
        m_Out.Literal("\"}}");
    }

    void StringAttribute(const char* key, const char* value) {
        Key(key);
        m_Out.Literal("{\"stringValue\":\"");
        m_Out.JsonText(value, std::char_traits<char>::length(value));
        m_Out.Literal("\"}}");
    }

    // A string value; text that is not valid UTF-8 goes out with U+FFFD in
    // place of the bad bytes, and its exact bytes follow as a bytes value
    // under "<key>_bytes".
    void TextAttribute(const char* key, const std::string& text) {
        Key(key);
        m_Out.Literal("{\"stringValue\":\"");
        const bool lossless = m_Out.JsonText(text.data(), text.size());
        m_Out.Literal("\"}}");
        if (!lossless) {
            m_Out.Put(',');
            Key((std::string(key) + "_bytes").c_str());
            m_Out.Literal("{\"bytesValue\":\"");
            m_Out.Base64(text.data(), text.size());
            m_Out.Literal("\"}}");
        }
    }

    // After a description written with U+FFFD in place of bytes that are not
    // valid UTF-8: its exact bytes as an attribute of their own.
    void DescriptionBytes(const LogItem& item, bool lossless) {
        if (lossless)
            return;
        m_Out.Put(',');
        Key("runjournal.description_bytes");
        m_Out.Literal("{\"bytesValue\":\"");
        m_Out.Base64(item.GetDescr().data(), item.GetDescr().size());
        m_Out.Literal("\"}}");
    }

    // An enumerator's name, or for a value outside the enumeration the
    // number as text.
    void NameAttribute(const char* key, const char* name, std::int32_t value) {
        if (*name != '\0')
            StringAttribute(key, name);
        else
            StringAttribute(key, std::to_string(value).c_str());
    }

    void Resource() {
        m_Out.Literal("{\"resource\":{\"attributes\":[");
        StringAttribute("service.name", "runjournal");
        m_Out.Put(',');
        TextAttribute("runjournal.report", m_Report.GetItem(kRoot).GetDescr());
        if (m_Journal != nullptr) {
            m_Out.Put(',');
            IntAttribute("runjournal.journal.format_version", m_Journal->format_version);
            m_Out.Put(',');
            TextAttribute("runjournal.journal.library_version", m_Journal->library_version);
            m_Out.Put(',');
            IntAttribute("runjournal.journal.start_ns", m_Journal->start_ns);
            m_Out.Put(',');
            Key("runjournal.journal.ended_cleanly");
            if (m_Journal->ended_cleanly)
                m_Out.Literal("{\"boolValue\":true}}");
            else
                m_Out.Literal("{\"boolValue\":false}}");
        }
        m_Out.Literal("]},");
    }

    void Scope() {
        m_Out.Literal("{\"scope\":{\"name\":\"runjournal\",\"version\":\"");
        const char* version = RunJournal::GetLibraryVersion();
        m_Out.Append(version);
        m_Out.Literal("\"},");
    }

    void BeginLine(const char* resourceKey, const char* scopeKey) {
        m_Out.Literal("{\"");
        m_Out.Append(resourceKey);
        m_Out.Literal("\":[");
        Resource();
        m_Out.Put('"');
        m_Out.Append(scopeKey);
        m_Out.Literal("\":[");
        Scope();
    }

    void EndLine() { m_Out.Literal("]}]}]}\n"); }

    // The spans (the root and every item that is not a message) or the log
    // records (the messages), m_PerLine to a line.
    void Lines(bool spans) {
        std::size_t inLine = 0;
        for (int idx = spans ? kRoot : 0; idx < m_Count; ++idx) {
            const bool message =
                idx != kRoot && m_Report.GetItem(idx).GetType() == LogItem::MESSAGE;
            if (message == spans)
                continue;
            if (inLine != 0) {
                m_Out.Put(',');
            } else if (spans) {
                BeginLine("resourceSpans", "scopeSpans");
                m_Out.Literal("\"spans\":[");
            } else {
                BeginLine("resourceLogs", "scopeLogs");
                m_Out.Literal("\"logRecords\":[");
            }
            if (spans)
                Span(idx);
            else
                LogRecord(idx);
            if (++inLine == m_PerLine) {
                EndLine();
                inLine = 0;
            }
        }
        if (inLine != 0)
            EndLine();
    }

    // A field as an attribute of its own key, with its kind's value.
    void FieldAttribute(const Field& field) {
        m_Out.Literal("{\"key\":\"");
        m_Out.JsonText(field.key.data(), field.key.size());
        m_Out.Literal("\",\"value\":");
        const FieldValue& value = field.value;
        switch (value.GetKind()) {
        case FieldValue::Kind::INTEGER:
            m_Out.Literal("{\"intValue\":\"");
            m_Out.Int(value.GetInteger());
            m_Out.Literal("\"}}");
            return;
        case FieldValue::Kind::REAL:
            if (!std::isfinite(value.GetReal())) { // as protobuf's JSON mapping spells them
                m_Out.Literal("{\"doubleValue\":\"");
                m_Out.Append(std::isnan(value.GetReal()) ? "NaN"
                             : value.GetReal() > 0       ? "Infinity"
                                                         : "-Infinity");
                m_Out.Literal("\"}}");
                return;
            }
            m_Out.Literal("{\"doubleValue\":");
            break;
        case FieldValue::Kind::BOOLEAN:
            m_Out.Literal("{\"boolValue\":");
            break;
        case FieldValue::Kind::TEXT:
            m_Out.Literal("{\"stringValue\":");
            break;
        }
        detail::JsonFieldValue(m_Out, value);
        m_Out.Literal("}}");
    }

    // The item's index and type, its status and saved state where they are
    // not INFO and NONE, and its fields.
    void ItemAttributes(int idx) {
        const LogItem& item = m_Report.GetItem(idx);
        IntAttribute("runjournal.index", idx);
        m_Out.Put(',');
        NameAttribute("runjournal.type", LogItem::GetTypeName(item.GetType()), item.GetType());
        if (item.GetStatus() != LogItem::INFO) {
            m_Out.Put(',');
            NameAttribute("runjournal.status", LogItem::GetStatusName(item.GetStatus()),
                          item.GetStatus());
        }
        if (item.GetSaved() != LogItem::NONE) {
            m_Out.Put(',');
            NameAttribute("runjournal.saved", LogItem::GetSavedName(item.GetSaved()),
                          item.GetSaved());
        }
        for (const Field& field : m_Report.GetItemFields(idx)) {
            m_Out.Put(',');
            FieldAttribute(field);
        }
    }

    void Span(int idx) {
        const LogItem& item = m_Report.GetItem(idx);
        const ItemTimes times = m_Times.Closed(idx);
        m_Out.Literal("{\"traceId\":\"");
        TraceId();
        m_Out.Literal("\",\"spanId\":\"");
        m_Out.Hex(SpanId(idx), 8);
        if (idx != kRoot) {
            const int parent = LogItemAccess::ParentIdx(item);
            m_Out.Literal("\",\"parentSpanId\":\"");
            m_Out.Hex(SpanId(parent < 0 ? kRoot : m_SpanOf[static_cast<std::size_t>(parent)]), 8);
        }
        m_Out.Literal("\",\"name\":\"");
        const bool lossless = m_Out.JsonText(item.GetDescr().data(), item.GetDescr().size());
        m_Out.Literal("\",\"kind\":1,\"startTimeUnixNano\":");
        Nanos(times.begin_ns);
        m_Out.Literal(",\"endTimeUnixNano\":");
        Nanos(times.end_ns);
        m_Out.Literal(",\"attributes\":[");
        ItemAttributes(idx);
        if (item.GetErrorCount() != 0) {
            m_Out.Put(',');
            IntAttribute("runjournal.errors", item.GetErrorCount());
        }
        if (item.GetWarningCount() != 0) {
            m_Out.Put(',');
            IntAttribute("runjournal.warnings", item.GetWarningCount());
        }
        DescriptionBytes(item, lossless);
        if (m_Times.IsOpen(idx)) {
            m_Out.Put(',');
            Key("runjournal.open");
            m_Out.Literal("{\"boolValue\":true}}");
        }
        m_Out.Put(']');
        const int first = m_Events.Head(idx);
        if (first >= 0) {
            m_Out.Literal(",\"events\":[");
            for (int m = first; m >= 0; m = m_Events.Next(m)) {
                if (m != first)
                    m_Out.Put(',');
                Event(m);
            }
            m_Out.Put(']');
        }
        if (item.GetStatus() == LogItem::FATAL)
            m_Out.Literal(",\"status\":{\"code\":2}");
        m_Out.Put('}');
    }

    void Event(int idx) {
        const LogItem& item = m_Report.GetItem(idx);
        m_Out.Literal("{\"timeUnixNano\":");
        Nanos(m_Times.Closed(idx).begin_ns);
        m_Out.Literal(",\"name\":\"");
        const bool lossless = m_Out.JsonText(item.GetDescr().data(), item.GetDescr().size());
        m_Out.Literal("\",\"attributes\":[");
        ItemAttributes(idx);
        DescriptionBytes(item, lossless);
        m_Out.Literal("]}");
    }

    // OpenTelemetry's severity numbers: INFO 9, WARN 13, FATAL 17.
    static int SeverityNumber(LogItem::Status status) {
        switch (status) {
        case LogItem::INFO:
            return 9;
        case LogItem::WARNING:
            return 13;
        case LogItem::FATAL:
            return 17;
        }
        return 0;
    }

    void LogRecord(int idx) {
        const LogItem& item = m_Report.GetItem(idx);
        const std::int64_t time = m_Times.Closed(idx).begin_ns;
        m_Out.Literal("{\"timeUnixNano\":");
        Nanos(time);
        m_Out.Literal(",\"observedTimeUnixNano\":");
        Nanos(time);
        const int severity = SeverityNumber(item.GetStatus());
        if (severity != 0) {
            m_Out.Literal(",\"severityNumber\":");
            m_Out.Int(severity);
        }
        m_Out.Literal(",\"severityText\":\"");
        const char* name = LogItem::GetStatusName(item.GetStatus());
        if (*name != '\0')
            m_Out.Append(name);
        else
            m_Out.Int(item.GetStatus());
        m_Out.Literal("\",\"body\":{\"stringValue\":\"");
        const bool lossless = m_Out.JsonText(item.GetDescr().data(), item.GetDescr().size());
        m_Out.Literal("\"},\"attributes\":[");
        ItemAttributes(idx);
        DescriptionBytes(item, lossless);
        m_Out.Literal("],\"traceId\":\"");
        TraceId();
        m_Out.Literal("\",\"spanId\":\"");
        m_Out.Hex(SpanId(m_SpanOf[static_cast<std::size_t>(idx)]), 8);
        m_Out.Literal("\"}");
    }

    TextOut m_Out;
    const RunJournal& m_Report;
    const JournalLoadInfo* m_Journal;
    Timeline m_Times;
    const std::size_t m_PerLine;
    const int m_Count;
    std::vector<std::int32_t> m_SpanOf; // by item: the item whose span holds it
    ItemChains m_Events;                // by span: its messages
    std::uint64_t m_TraceHigh = 0, m_TraceLow = 0;
    char m_TraceHex[32];
};

} // namespace

void WriteOtlp(std::ostream& out, const RunJournal& report, const JournalLoadInfo* journal,
               const OtlpOptions& options) {
    const ReportLock lock(report);
    OtlpWriter(out, report, journal, options).Write();
}

} // namespace runjournal
