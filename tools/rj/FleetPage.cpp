/*
 * Writes an archive's query results as a single HTML page. WriteFleetPage first gathers the run
 * ids that the failing, warnings and slow tables mention and picks the rows of the runs table to
 * show, then writes the head, the chart and the tables in turn. Cell turns an id into a link and
 * WriteTable puts the matching anchor on the rows of the runs table. Columns of the runs and trend
 * tables are read by position, so their order matters here.
 */
#include "tools/rj/FleetPage.h"

#include "tools/rj/ViewerPage.h"
#include "tools/rj/ViewerWriter.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <string_view>

namespace {

using runjournal::archive::ResultColumn;
using runjournal::archive::ResultTable;
using runjournal::archive::Value;
using runjournal::archive::ValueKind;

// The viewer's style sheet, as its page embeds it.
std::string_view ViewerStyleSheet() {
    const std::string_view page(kViewerPage, kViewerPageSize);
    const std::string_view open = "<style nonce=\"@NONCE@\">";
    const std::size_t start = page.find(open);
    const std::size_t end = page.find("</style>", start);
    // A missing opening tag leaves start at npos, and a search from there also gives npos. The
    // page is then written with kFleetStyle alone.
    if (start == std::string_view::npos || end == std::string_view::npos)
        return {};
    return page.substr(start + open.size(), end - start - open.size());
}

// What the report page sets apart from the viewer: a page that scrolls, and
// its tables and chart.
const char* const kFleetStyle = R"css(
body { display: block; height: auto; }
main { flex: none; overflow: visible; contain: none; padding: 8px 12px 24px; }
section { margin: 0 0 22px; }
h2 { font-size: 14px; margin: 14px 0 6px; }
table.fleet { border-collapse: collapse; width: 100%; }
table.fleet th, table.fleet td { text-align: left; padding: 2px 10px 2px 0;
  border-bottom: 1px solid var(--line); vertical-align: top; white-space: pre-wrap; }
table.fleet th { color: var(--muted); font-weight: 600; }
table.fleet td.num { text-align: right; font-variant-numeric: tabular-nums; }
table.fleet tr:target { background: var(--mark); }
.status-2 { color: var(--fatal); font-weight: 600; }
.status-1 { color: var(--warning); }
.empty { color: var(--muted); }
svg.trend { display: block; max-width: 100%; }
svg.trend text { font: 11px system-ui, sans-serif; fill: var(--muted); }
.legend span { margin-right: 14px; }
.legend i { display: inline-block; width: 10px; height: 10px; margin-right: 4px; }
.legend i.clean { background: #2f6fb0; }
.legend i.warned { background: #b26a00; }
.legend i.failed { background: #c62828; }
)css";

const char* const kStatusNames[] = {"INFO", "WARNING", "FATAL"};

// The target must match the id that WriteTable puts on a run's row; both set "run-" before the
// IdText of the number.
std::string RunLink(std::int64_t run) {
    const std::string id = runjournal::archive::IdText(run);
    return "<a href=\"#run-" + id + "\">" + id + "</a>";
}

// Picks the form by column kind first, then by name: an id becomes a link, and a status from 0 to
// 2 its word, so 2 gives FATAL in class status-2. Anything else, a status outside that range
// included, goes through ValueText and is escaped.
std::string Cell(const ResultColumn& column, const Value& value) {
    const bool number = column.kind == ValueKind::Int || column.kind == ValueKind::Duration;
    std::string text;
    if (column.kind == ValueKind::Id)
        text = RunLink(value.number);
    else if (std::string_view(column.name) == "status" && value.number >= 0 && value.number <= 2)
        text = "<span class=\"status-" + std::to_string(value.number) + "\">" +
               kStatusNames[value.number] + "</span>";
    else
        text = HtmlEscape(runjournal::archive::ValueText(column, value));
    return std::string(number ? "<td class=\"num\">" : "<td>") + text + "</td>";
}

// Prints the rows whose indices are given, in that order. Title and column names go out unescaped,
// so they must be fit for HTML as they are. A non-null rowIdColumn gives each row an anchor made
// from its first cell, which must then hold the run's number.
void WriteTable(std::ostream& out, const char* title, const ResultTable& table,
                const std::vector<std::size_t>& rows, const char* rowIdColumn) {
    out << "<section><h2>" << title << "</h2>\n";
    if (rows.empty()) {
        out << "<p class=\"empty\">none</p></section>\n";
        return;
    }
    out << "<table class=\"fleet\"><thead><tr>";
    for (const ResultColumn& column : table.columns)
        out << "<th>" << column.name << "</th>";
    out << "</tr></thead><tbody>\n";
    for (std::size_t r : rows) {
        const std::vector<Value>& row = table.rows[r];
        out << "<tr";
        if (rowIdColumn)
            out << " id=\"run-" << runjournal::archive::IdText(row[0].number) << "\"";
        out << ">";
        // In an anchored row the first cell is plain text, as a link there would only lead to its
        // own row.
        for (std::size_t i = 0; i < row.size(); ++i)
            out << ((rowIdColumn && i == 0)
                        ? "<td>" + runjournal::archive::IdText(row[i].number) + "</td>"
                        : Cell(table.columns[i], row[i]));
        out << "</tr>\n";
    }
    out << "</tbody></table></section>\n";
}

std::vector<std::size_t> AllRows(const ResultTable& table) {
    std::vector<std::size_t> rows(table.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = i;
    return rows;
}

// Runs per day as stacked bars: clean, warned, failed.
void WriteTrendChart(std::ostream& out, const ResultTable& trend) {
    out << "<section><h2>Daily trend</h2>\n";
    if (trend.rows.empty()) {
        out << "<p class=\"empty\">no runs</p></section>\n";
        return;
    }
    // Starting at 1 keeps the scaling below from dividing by zero when no day has a run.
    std::int64_t most = 1;
    for (const std::vector<Value>& day : trend.rows)
        most = std::max(most, day[1].number);
    const int barWidth = 18, gap = 6, height = 160, top = 10, bottom = 34, left = 36;
    const int width = left + static_cast<int>(trend.rows.size()) * (barWidth + gap) + 10;
    out << "<svg class=\"trend\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width
        << "\" height=\"" << height + top + bottom
        << "\" role=\"img\" aria-label=\"Runs per day\">\n";
    out << "<text x=\"0\" y=\"" << top + 10 << "\">" << most << "</text>";
    out << "<text x=\"0\" y=\"" << top + height << "\">0</text>";
    out << "<line x1=\"" << left - 4 << "\" y1=\"" << top + height << "\" x2=\"" << width
        << "\" y2=\"" << top + height << "\" stroke=\"#e3e6ea\"/>\n";
    const std::size_t labelEvery = 2;
    for (std::size_t d = 0; d < trend.rows.size(); ++d) {
        const std::vector<Value>& day = trend.rows[d];
        const std::int64_t failed = day[2].number, warned = day[3].number;
        // What is neither failed nor warned is clean, so a run may count in only one of those two.
        // With 10 runs, 2 failed and 3 warned, 5 are clean; if the busiest day had 20, the parts
        // are 40, 24 and 16 high, together half of the 160.
        const std::int64_t parts[3] = {day[1].number - failed - warned, warned, failed};
        // The page's policy admits styles by nonce, which a style attribute cannot carry, so the
        // colours go in as fill attributes. They repeat the legend's colours in kFleetStyle and
        // must change with them.
        const char* colours[3] = {"#2f6fb0", "#b26a00", "#c62828"};
        const int x = left + static_cast<int>(d) * (barWidth + gap);
        // SVG's y grows downwards, so the stack starts at the baseline, 170, and each part moves y
        // up by its height before it is drawn.
        double y = top + height;
        for (int p = 0; p < 3; ++p) {
            const double h = static_cast<double>(parts[p]) * height / static_cast<double>(most);
            if (h <= 0)
                continue;
            y -= h;
            out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << barWidth
                << "\" height=\"" << h << "\" fill=\"" << colours[p] << "\"><title>"
                << runjournal::archive::DayText(day[0].number) << ": " << parts[p] << " "
                << (p == 0   ? "clean"
                    : p == 1 ? "warned"
                             : "failed")
                << "</title></rect>";
        }
        if (d % labelEvery == 0) // a label is wider than a bar
            out << "<text x=\"" << x << "\" y=\"" << top + height + 14 << "\">"
                << runjournal::archive::DayText(day[0].number).substr(5) << "</text>";
        out << "\n";
    }
    out << "</svg>\n<p class=\"legend\"><span><i class=\"clean\"></i>clean</span>"
           "<span><i class=\"warned\"></i>with warnings</span>"
           "<span><i class=\"failed\"></i>failed</span></p>\n";
    WriteTable(out, "Per day", trend, AllRows(trend), nullptr);
    out << "</section>\n";
}

} // namespace

void WriteFleetPage(std::ostream& out, const FleetAnswers& answers, std::size_t latestRuns) {
    // The runs the other tables name, and the latest ones.
    std::set<std::int64_t> named;
    // Finds ids by column kind, not by name, so a new Id column in one of these tables is picked
    // up here just as Cell links it.
    for (const ResultTable* table : {&answers.failing, &answers.warnings, &answers.slow})
        for (const std::vector<Value>& row : table->rows)
            for (std::size_t i = 0; i < row.size(); ++i)
                if (table->columns[i].kind == ValueKind::Id)
                    named.insert(row[i].number);
    std::vector<std::size_t> runRows;
    std::int64_t failed = 0;
    std::set<std::string> hosts;
    for (std::size_t r = 0; r < answers.runs.rows.size(); ++r) {
        // Column 0 is the run, 1 the host and 5 the status, where 2 counts as failed. These totals
        // cover all the runs, not only the listed ones.
        const std::vector<Value>& row = answers.runs.rows[r];
        hosts.insert(row[1].text);
        failed += row[5].number == 2;
        // Takes the first rows as the latest, so the runs must come newest first. With latestRuns
        // 2 and runs 9, 8, 7, 6, of which 6 is named, rows 0, 1 and 3 are kept.
        if (r < latestRuns || named.count(row[0].number))
            runRows.push_back(r);
    }

    // The same nonce goes into the policy and the style element; if they differed, the browser
    // would drop the styles.
    const std::string nonce = MakeNonce();
    const std::string title = "Fleet report: " + answers.archive;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "style-src 'nonce-"
        << nonce
        << "'; img-src 'none'; form-action 'none'; base-uri 'none'\">\n"
           "<meta name=\"referrer\" content=\"no-referrer\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
        << HtmlEscape(title) << "</title>\n<style nonce=\"" << nonce << "\">" << ViewerStyleSheet()
        << kFleetStyle << "</style>\n</head>\n<body>\n<header>\n<h1>" << HtmlEscape(title)
        << "</h1>\n<div id=\"summary\"><span><b>" << answers.runs.rows.size()
        << "</b> runs</span><span><b>" << hosts.size() << "</b> hosts</span><span class=\""
        << (failed ? "fatal" : "") << "\"><b>" << failed << "</b> failed</span><span>"
        << HtmlEscape(answers.engine) << " archive</span></div>\n</header>\n<main>\n";
    WriteTrendChart(out, answers.trend);
    WriteTable(out, "Failing objects", answers.failing, AllRows(answers.failing), nullptr);
    WriteTable(out, "Top warnings", answers.warnings, AllRows(answers.warnings), nullptr);
    WriteTable(out, "Slowest steps", answers.slow, AllRows(answers.slow), nullptr);
    // The one table with anchors: an id must be unique in a page, and the run links in the tables
    // above lead here.
    WriteTable(out, "Runs", answers.runs, runRows, "run");
    out << "</main>\n</body>\n</html>\n";
}
