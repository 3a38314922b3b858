// The questions the archive answers across runs, and their answers as
// tables. Every engine returns the same columns in the same order, sorted
// the same way, so that the answers can be compared value for value.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>
#include <vector>

namespace runjournal {
namespace archive {

enum class FleetQuery {
    Runs,     // the runs, newest first
    Failing,  // the objects that failed (a FATAL message of their own, or a FATAL status
              // no message below explains) in most runs
    Warnings, // the WARNING messages in most runs, with when they were first and last seen
    Slow,     // the objects that took longest on average (per run, as rj diff sums them)
    Trend,    // per day (UTC): runs, failed runs, messages, items
    Fields,   // per object: the values of a numeric field (FleetFilter::key) across runs
};

// The runs a query looks at.
struct FleetFilter {
    std::int64_t since_ns = std::numeric_limits<std::int64_t>::min(); // runs started then or later
    std::string host;                                                 // empty: every host
    std::string job;                                                  // empty: every job
    std::int64_t limit = 20; // rows at most (Trend: days, the latest)
    std::string key;         // Fields: the field's key
};

// Real: a double to 12 significant digits (RealValue), so that engines that
// add up in another order give the same mean.
enum class ValueKind { Int, Id, Text, Time, Duration, Day, Real };

struct ResultColumn {
    const char* name;
    ValueKind kind;
};

struct Value {
    std::int64_t number = 0; // Id: the hash's bits
    std::string text;
    double real = 0;
    bool operator==(const Value& other) const {
        return number == other.number && text == other.text && real == other.real;
    }
};

// `real` to 12 significant digits, as a Real value holds it.
double RealValue(double real);

struct ResultTable {
    std::vector<ResultColumn> columns;
    std::vector<std::vector<Value>> rows;
};

const char* QueryName(FleetQuery query); // "runs", "failing", ...
// The columns each engine returns for `query`, in order.
std::vector<ResultColumn> QueryColumns(FleetQuery query);

// 16 hexadecimal digits.
std::string IdText(std::int64_t id);
// "2026-12-18 23:42:14" (UTC); "-" for a time before 1970 or none.
std::string TimeText(std::int64_t ns);
// "1.234 s", "12 ms".
std::string DurationText(std::int64_t ns);
// "2026-12-18" for the day number since the epoch.
std::string DayText(std::int64_t day);
// One value as a person reads it.
std::string ValueText(const ResultColumn& column, const Value& value);

// As aligned columns with a header line.
void WriteTableText(std::ostream& out, const ResultTable& table);
// As a JSON array of objects, one per row; ids as hexadecimal strings,
// times and durations as integers of nanoseconds, days as "YYYY-MM-DD".
void WriteTableJson(std::ostream& out, const ResultTable& table);

} // namespace archive
} // namespace runjournal
