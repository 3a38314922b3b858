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
#include <string>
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
};

struct PathStep {
    LogItem::Type type;
    std::string descr; // as the new run spells it, or the base run for a removed object
};

struct RunDifference {
    DifferenceKind kind;
    std::vector<PathStep> path;                  // from the top; empty for the report itself
    std::string message;                         // the message's text, for the message kinds
    int count = 0;                               // the message kinds: how many more or fewer
    LogItem::Status base_status = LogItem::INFO; // StatusChanged
    LogItem::Status new_status = LogItem::INFO;
    std::int64_t base_ns = -1; // Slower, Faster: the durations in nanoseconds
    std::int64_t new_ns = -1;
    bool regression = false; // something got worse: a new FATAL or WARNING,
                             // a worse status, Slower
};

struct DiffOptions {
    // Durations are compared when this is 0 or more: Slower when the new
    // duration exceeds the base one by more than this percentage, Faster
    // the other way round.
    double slower_percent = -1;
    // Objects that took less than this in both runs are not compared.
    std::int64_t min_duration_ns = 1000000;
};

// Every difference, ordered by object path (types and case-folded
// descriptions, the report itself first), then by kind, then by text.
RJ_API std::vector<RunDifference> DiffRuns(const RunJournal& base, const RunJournal& now,
                                           const DiffOptions& options = DiffOptions());

RJ_API bool HasRegression(const std::vector<RunDifference>& differences);
// "new_fatal", "status_changed", ...
RJ_API const char* DifferenceKindName(DifferenceKind kind);
// "FILE batch1 / MODEL Front", "(report)" for the empty path.
RJ_API std::string PathText(const std::vector<PathStep>& path);

// The differences as text grouped by object path, in colour (ANSI escapes)
// when `colour` is set; only the regressions when `regressionsOnly` is set.
RJ_API void WriteDiffText(std::ostream& out, const std::vector<RunDifference>& differences,
                          bool regressionsOnly, bool colour);
// The differences as JSON (docs/schema/diff.schema.json).
RJ_API void WriteDiffJson(std::ostream& out, const std::vector<RunDifference>& differences,
                          bool regressionsOnly);

} // namespace runjournal
