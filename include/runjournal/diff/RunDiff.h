// The difference of two runs: what changed from a base report to a new one,
// object by object.
//
// Objects (every item that is not a message) are matched by their path of
// types and descriptions from the top, descriptions compared without regard
// to the case of ASCII letters up to their first zero byte, as the OM
// version merges objects; items with the same path in one run count as one
// object (the worst status, the sum of their durations). Messages belong to
// the nearest object above them; a FATAL or WARNING message is new when the
// new run has more messages of that object, status and text (case folded)
// than the base run, resolved when it has fewer.
#pragma once

#include "platform/Export.h"
#include "report/RunJournal.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace runjournal {

enum class DifferenceKind : std::int32_t {
    ObjectAdded = 0,     // in the new run only
    ObjectRemoved = 1,   // in the base run only
    StatusChanged = 2,   // the object's own status differs
    NewFatal = 3,        // more FATAL messages with this text
    NewWarning = 4,      // more WARNING messages with this text
    ResolvedFatal = 5,   // fewer FATAL messages with this text
    ResolvedWarning = 6, // fewer WARNING messages with this text
    Slower = 7,          // longer beyond the threshold
    Faster = 8,          // shorter beyond the threshold
    FieldChanged = 9,    // a field of the object differs, or is in one run only
};

struct PathStep {
    LogItem::Type type;
    std::string descr; // as the new run spells it, or the base run for a removed object
};

// The path of an object from the top. The differences of one DiffRuns share
// one table of the objects on their paths, each naming its parent, so that a
// deep path is held once however many differences lie along it. Each node
// also names one farther ancestor (skew-binary jumps), so that any step of a
// path is found in time logarithmic in its depth.
class RJ_API DiffPath {
public:
    struct Node {
        std::int32_t parent; // index in the table, -1 below the report itself
        std::int32_t jump;   // an ancestor (or -1) for finding a step by depth
        std::int32_t depth;  // the number of steps down to this one
        PathStep step;
    };
    using Table = std::shared_ptr<const std::vector<Node>>;

    DiffPath() = default; // the report itself
    DiffPath(Table table, std::int32_t node) : m_Table(std::move(table)), m_Node(node) {}

    bool empty() const { return m_Node < 0; }
    std::size_t size() const { return empty() ? 0 : static_cast<std::size_t>(Step(m_Node).depth); }
    // The object's own step; the path must not be empty.
    const PathStep& back() const { return Step(m_Node).step; }
    // Step `i` from the top (0 .. size() - 1).
    const PathStep& operator[](std::size_t i) const;
    // Every step, from the top.
    std::vector<PathStep> Steps() const;
    // The same steps.
    bool operator==(const DiffPath& other) const;
    bool operator!=(const DiffPath& other) const { return !(*this == other); }
    // The table the steps are in (null for the report itself), and the
    // object's node in it (-1 for the report itself).
    const Table& table() const { return m_Table; }
    std::int32_t node() const { return m_Node; }

private:
    const Node& Step(std::int32_t node) const { return (*m_Table)[static_cast<std::size_t>(node)]; }

    Table m_Table;
    std::int32_t m_Node = -1;
};

struct RunDifference {
    DifferenceKind kind;
    DiffPath path;                               // from the top; empty for the report itself
    std::string message;                         // the message's text, for the message kinds
    int count = 0;                               // the message kinds: how many more or fewer
    LogItem::Status base_status = LogItem::INFO; // StatusChanged
    LogItem::Status new_status = LogItem::INFO;
    std::int64_t base_ns = -1; // Slower, Faster: the durations in nanoseconds
    std::int64_t new_ns = -1;
    bool regression = false; // something got worse: a new FATAL or WARNING,
                             // a worse status, Slower, a field beyond its threshold
    // FieldChanged: the field's key and its value in each run (has_*_value
    // false where the run's object does not have the field).
    std::string field;
    FieldValue base_value, new_value;
    bool has_base_value = false, has_new_value = false;
};

// How far a numeric field may move before FieldChanged reports it, as rj
// diff's --field KEY:+20% (grown by more than 20%), KEY:-20% (shrunk by more)
// or KEY:20% (either way) says. Beyond the threshold the change is a
// regression. A field without a threshold is reported whenever it differs,
// as a change that is no regression.
struct FieldThreshold {
    std::string key;
    double percent = 0;
    int direction = 0; // +1 growth, -1 shrinking, 0 either
};
// Reads "KEY:+20%", "KEY:-5%", "KEY:20%" (the % may be left out); false for
// anything else.
RJ_API bool ParseFieldThreshold(const std::string& text, FieldThreshold& out);

struct DiffOptions {
    // DiffOptions{50, 1000000} sets the first two, as it did before the
    // thresholds of fields came.
    DiffOptions(double slowerPercent = -1, std::int64_t minDurationNs = 1000000,
                std::vector<FieldThreshold> fieldThresholds = {})
        : slower_percent(slowerPercent), min_duration_ns(minDurationNs),
          field_thresholds(std::move(fieldThresholds)) {}

    // Durations are compared when this is 0 or more: Slower when the new
    // duration exceeds the base one by more than this percentage, Faster
    // the other way round.
    double slower_percent = -1;
    // Objects that took less than this in both runs are not compared.
    std::int64_t min_duration_ns = 1000000;
    // The thresholds of numeric fields (FieldThreshold).
    std::vector<FieldThreshold> field_thresholds;
};

// Every difference, ordered by object path (types and case-folded
// descriptions, the report itself first), then by kind, then by text.
RJ_API std::vector<RunDifference> DiffRuns(const RunJournal& base, const RunJournal& now,
                                           const DiffOptions& options = DiffOptions());

RJ_API bool HasRegression(const std::vector<RunDifference>& differences);
// "new_fatal", "status_changed", ...
RJ_API const char* DifferenceKindName(DifferenceKind kind);
// "FILE batch1 / MODEL Front", "(report)" for the empty path.
RJ_API std::string PathText(const DiffPath& path);

// The differences as text grouped by object path, in colour (ANSI escapes)
// when `colour` is set; only the regressions when `regressionsOnly` is set.
RJ_API void WriteDiffText(std::ostream& out, const std::vector<RunDifference>& differences,
                          bool regressionsOnly, bool colour);
// The differences as JSON (docs/schema/diff.schema.json).
RJ_API void WriteDiffJson(std::ostream& out, const std::vector<RunDifference>& differences,
                          bool regressionsOnly);

} // namespace runjournal
