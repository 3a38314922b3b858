/*
 * Names the fleet queries, sets the columns of their results and writes a result table as aligned
 * text or as JSON. The ValueKind that QueryColumns gives a column decides, in both writers, which
 * member of a Value is read and how it is shown. Values are matched to columns by position, so a
 * row must not hold more values than the table has columns. The text writer formats each value
 * through ValueText, while the JSON writer keeps counts, times and durations as plain numbers and
 * turns only ids and days into text.
 */
#include "archive/detail/FleetQueries.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ostream>

namespace runjournal {
namespace archive {

// Fields leaves the switch for the last return, so each path returns a name. Without a default, a
// compiler can warn when an enumerator has no case.
const char* QueryName(FleetQuery query) {
    switch (query) {
    case FleetQuery::Runs:
        return "runs";
    case FleetQuery::Failing:
        return "failing";
    case FleetQuery::Warnings:
        return "warnings";
    case FleetQuery::Slow:
        return "slow";
    case FleetQuery::Trend:
        return "trend";
    case FleetQuery::Fields:
        break;
    }
    return "fields";
}

// The order here is a contract: whoever fills a row, as SlowObjects::Ranked does, must give its
// values in this order. The names are also the keys of the JSON objects.
std::vector<ResultColumn> QueryColumns(FleetQuery query) {
    const ValueKind Int = ValueKind::Int, Id = ValueKind::Id, Text = ValueKind::Text,
                    Time = ValueKind::Time, Duration = ValueKind::Duration;
    switch (query) {
    case FleetQuery::Runs:
        return {{"run", Id},        {"host", Text},         {"job", Text},
                {"start", Time},    {"duration", Duration}, {"status", Int},
                {"items", Int},     {"fatal", Int},         {"warnings", Int},
                {"clean_end", Int}, {"source", Text}};
    case FleetQuery::Failing:
        return {{"object", Text},      {"failed_runs", Int}, {"seen_runs", Int},
                {"last_failed", Time}, {"last_run", Id},     {"message", Text}};
    case FleetQuery::Warnings:
        return {{"message", Text},    {"runs", Int},       {"count", Int},
                {"first_seen", Time}, {"last_seen", Time}, {"last_run", Id}};
    case FleetQuery::Slow:
        return {{"object", Text},
                {"runs", Int},
                {"average", Duration},
                {"max", Duration},
                {"slowest_run", Id}};
    case FleetQuery::Fields:
        return {{"object", Text},         {"runs", Int},
                {"values", Int},          {"min", ValueKind::Real},
                {"max", ValueKind::Real}, {"mean", ValueKind::Real}};
    case FleetQuery::Trend:
        break;
    }
    return {{"day", ValueKind::Day}, {"runs", Int},     {"failed", Int}, {"warned", Int},
            {"fatal", Int},          {"warnings", Int}, {"items", Int},  {"duration", Duration}};
}

// Rounds to 12 significant digits by printing and reading back, so that sums differing only in
// their last bits become equal: 0.30000000000000004 becomes 0.3. Infinities and NaN pass through
// unchanged.
double RealValue(double real) {
    if (!std::isfinite(real))
        return real;
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", real);
    return std::strtod(text, nullptr);
}

// The cast shows a negative id as its 64 bits: -1 gives sixteen f's, and 255 gives
// 00000000000000ff. The buffer holds 16 digits and the closing zero.
std::string IdText(std::int64_t id) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, static_cast<std::uint64_t>(id));
    return text;
}

// UTC, with the fraction of a second cut off: 1500000000 gives 1970-01-01 00:00:01. A negative
// time shows as a dash.
std::string TimeText(std::int64_t ns) {
    if (ns < 0)
        return "-";
    const std::time_t seconds = static_cast<std::time_t>(ns / 1000000000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

std::string DurationText(std::int64_t ns) {
    char text[48];
    if (ns < 0)
        return "-";
    if (ns >= 1000000000)
        std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ns) / 1e9);
    else if (ns >= 1000000)
        std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(ns) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f us", static_cast<double>(ns) / 1e3);
    return text;
}

// Days count from 1970-01-01, so day 1 gives 1970-01-02. The first 10 characters of TimeText are
// the date; a negative day stays a dash. The product fits 64 bits up to day 106751.
std::string DayText(std::int64_t day) {
    return TimeText(day * 86400 * 1000000000LL).substr(0, 10);
}

std::string ValueText(const ResultColumn& column, const Value& value) {
    switch (column.kind) {
    case ValueKind::Int:
        return std::to_string(value.number);
    case ValueKind::Id:
        return IdText(value.number);
    case ValueKind::Text:
        return value.text;
    case ValueKind::Time:
        return TimeText(value.number);
    case ValueKind::Duration:
        return DurationText(value.number);
    case ValueKind::Real: {
        char text[32];
        std::snprintf(text, sizeof text, "%.12g", value.real);
        return text;
    }
    case ValueKind::Day:
        break;
    }
    return DayText(value.number);
}

void WriteTableText(std::ostream& out, const ResultTable& table) {
    // The cells are kept as text first, because no line can be padded before the widest cell of
    // its column is known.
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> widths;
    for (const ResultColumn& column : table.columns)
        widths.push_back(std::string(column.name).size());
    for (const std::vector<Value>& row : table.rows) {
        cells.emplace_back();
        for (std::size_t i = 0; i < row.size(); ++i) {
            std::string text = ValueText(table.columns[i], row[i]);
            // One line per row: line breaks and tabs in a text show as blanks.
            std::replace_if(
                text.begin(), text.end(),
                [](char c) { return c == '\n' || c == '\t' || c == '\r'; }, ' ');
            widths[i] = std::max(widths[i], text.size());
            cells.back().push_back(std::move(text));
        }
    }
    // Pads each cell but the last to its column's width and two blanks more: "abc" in a column of
    // width 6 gets 5. The last cell gets none, so lines don't end in padding.
    auto line = [&](const std::vector<std::string>& texts) {
        std::string text;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            text += texts[i];
            if (i + 1 < texts.size())
                text += std::string(widths[i] - texts[i].size() + 2, ' ');
        }
        out << text << '\n';
    };
    std::vector<std::string> names;
    for (const ResultColumn& column : table.columns)
        names.push_back(column.name);
    line(names);
    for (const std::vector<std::string>& row : cells)
        line(row);
}

// The ordered type keeps the keys in column order. A table without rows gives an empty array.
void WriteTableJson(std::ostream& out, const ResultTable& table) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const std::vector<Value>& row : table.rows) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < row.size(); ++i) {
            const ResultColumn& column = table.columns[i];
            switch (column.kind) {
            case ValueKind::Text:
                object[column.name] = row[i].text;
                break;
            case ValueKind::Id:
                object[column.name] = IdText(row[i].number);
                break;
            case ValueKind::Day:
                object[column.name] = DayText(row[i].number);
                break;
            // JSON has no NaN or infinity; the library writes them as null.
            case ValueKind::Real:
                object[column.name] = row[i].real;
                break;
            // Int, Time and Duration: times and durations stay in nanoseconds. A new kind whose
            // value isn't in `number` needs its own case.
            default:
                object[column.name] = row[i].number;
            }
        }
        rows.push_back(std::move(object));
    }
    // Texts are a journal's bytes: what is not UTF-8 shows as U+FFFD.
    out << rows.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

} // namespace archive
} // namespace runjournal
