#include "tools/rj/ViewerWriter.h"

#include "report/RunJournal.h"
#include "tools/rj/ViewerData.h"
#include "tools/rj/ViewerPage.h"

#include <cstring>
#include <future>
#include <ostream>
#include <random>
#include <string_view>

// 128 random bits, base64url: unguessable for a description written before
// the file was.
std::string MakeNonce() {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::random_device random;
    std::string nonce;
    for (int k = 0; k < 4; ++k) {
        std::uint32_t bits = random();
        for (int d = 0; d < 5; ++d, bits >>= 6)
            nonce += digits[bits & 63];
    }
    return nonce;
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

namespace {

void AppendJson(std::string& out, const char* text) {
    AppendJsonString(out, text, std::strlen(text));
}

// A JSON array of the names of `count` values, by `name`.
template <typename Enum> void AppendNames(std::string& out, int count, const char* (*name)(Enum)) {
    out += '[';
    for (int value = 0; value < count; ++value) {
        if (value > 0)
            out += ',';
        AppendJson(out, name(static_cast<Enum>(value)));
    }
    out += ']';
}

std::string MetaJson(const RunJournal& report, const ViewerSource& source, const ViewerRows& items,
                     const ViewerRows& om) {
    std::string meta = "{\"title\":";
    const char* title = report.GetItem(-1).GetDescr().c_str();
    AppendJson(meta, title);
    meta += ",\"source\":";
    AppendJson(meta, source.name.c_str());
    meta += ",\"journal\":";
    meta += source.journal ? "true" : "false";
    meta += ",\"endedCleanly\":";
    meta += source.endedCleanly ? "true" : "false";
    meta += ",\"tornBytes\":" + std::to_string(source.tornBytes);
    meta += ",\"damagedOffset\":" + std::to_string(source.damagedOffset);
    // The report's construction as whole milliseconds since the epoch and
    // the nanoseconds past them (both exact in a double); every time in the
    // rows is counted in nanoseconds from it.
    const std::int64_t start = report.GetItemTimes(-1).begin_ns;
    const std::int64_t below = start % 1000000;
    meta += ",\"startMs\":" + std::to_string(start / 1000000 - (below < 0 ? 1 : 0)) +
            ",\"startNs\":" + std::to_string(below < 0 ? below + 1000000 : below);
    meta += ",\"types\":";
    AppendNames(meta, LogItem::DIGITIZE_DATA + 1, &LogItem::GetTextFormTypeName);
    meta += ",\"typeNames\":";
    AppendNames(meta, LogItem::DIGITIZE_DATA + 1, &LogItem::GetTypeName);
    meta += ",\"statuses\":";
    AppendNames(meta, LogItem::FATAL + 1, &LogItem::GetStatusName);
    meta += ",\"saved\":";
    AppendNames(meta, LogItem::SAVED + 1, &LogItem::GetSavedName);
    meta += ",\"views\":{\"report\":{\"count\":" + std::to_string(items.count) +
            "},\"om\":{\"count\":" + std::to_string(om.count) + "}}";
    // Extra attributes the rows may carry (see ViewerData.h): their names,
    // in the order the page offers them as columns.
    meta += ",\"columns\":[";
    for (std::size_t i = 0; i < items.columns.size(); ++i) {
        if (i > 0)
            meta += ',';
        AppendJsonString(meta, items.columns[i].data(), items.columns[i].size());
    }
    meta += "]}";
    return meta;
}

void WriteBlock(std::ostream& out, const char* type, const char* id, const std::string& data) {
    out << "<script type=\"" << type << '"';
    if (id)
        out << " id=\"" << id << '"';
    out << '>';
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out << "</script>\n";
}

} // namespace

void WriteViewer(std::ostream& out, const RunJournal& report, const ViewerSource& source) {
    // The OM version's descriptions are the report's: one table serves both.
    // The report's rows are encoded while its OM version is built, both only
    // reading the report. Both count their times from the report's start,
    // and the OM version's root shows the report's root.
    const ItemTimes rootTimes = report.GetItemTimes(-1);
    ViewerTexts texts(static_cast<std::size_t>(report.GetItemCount()) + 1);
    std::future<ViewerRows> encoding = std::async(std::launch::async, [&] {
        return EncodeViewerRows(report, texts, "report", rootTimes.begin_ns, rootTimes);
    });
    RunJournal omVersion;
    report.CreateOMVersion(omVersion);
    omVersion.GetItem(-1).Refresh();
    const ViewerRows items = encoding.get();
    const ViewerRows om = EncodeViewerRows(omVersion, texts, "om", rootTimes.begin_ns, rootTimes);

    const std::string nonce = MakeNonce();
    const std::string_view page(kViewerPage, kViewerPageSize);
    std::size_t at = 0;
    while (at < page.size()) {
        const std::size_t mark = page.find('@', at);
        const std::size_t end = mark == std::string_view::npos ? page.size() : mark;
        out.write(page.data() + at, static_cast<std::streamsize>(end - at));
        if (mark == std::string_view::npos)
            break;
        const std::string_view rest = page.substr(mark);
        if (rest.substr(0, 7) == "@NONCE@") {
            out << nonce;
            at = mark + 7;
        } else if (rest.substr(0, 7) == "@TITLE@") {
            out << HtmlEscape(report.GetItem(-1).GetDescr().c_str());
            at = mark + 7;
        } else if (rest.substr(0, 6) == "@DATA@") {
            WriteBlock(out, "application/json", "rj-meta", MetaJson(report, source, items, om));
            at = mark + 6;
        } else if (rest.substr(0, 6) == "@LATE@") {
            // After the script: the page watches these arrive and hands
            // each to its worker as soon as the parser has passed it.
            for (const ViewerRows* rows : {&items, &om})
                for (const std::string& chunk : rows->chunks)
                    WriteBlock(out, "application/x-rj-rows", nullptr, chunk);
            at = mark + 6;
        } else {
            out << '@';
            at = mark + 1;
        }
    }
}
