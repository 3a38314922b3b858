// The CI gate of `rj check --fail-on`: the messages of a run at or above a
// status, and the ways CI systems show them: plain lines, GitHub's
// workflow commands (::error file=...::), GitLab's code-quality JSON, a
// Markdown summary for a job page.
#pragma once

#include "report/RunJournal.h"

#include <cstdint>
#include <string>
#include <vector>

enum class GateFormat { TEXT, GITHUB, GITLAB, MARKDOWN };

struct GateProblem {
    LogItem::Status status;
    std::string where;   // the item's path from the root, made printable
    std::string message; // made printable
};

// What the gate found in one journal.
struct GateRun {
    std::string path;
    std::string verdict;   // the integrity check's words
    bool whole = false;    // ended cleanly, not damaged
    bool readable = false; // false: nothing below holds
    int errors = 0, warnings = 0;
    LogItem::Status status = LogItem::INFO; // the root's, after the roll-up
    std::vector<GateProblem> problems;      // at or above the gate's status
};

// The problems of `report` (rolled up) at or above `threshold`: every
// message there, and every other item whose own status is there with no
// message below it that explains it.
std::vector<GateProblem> FindProblems(const RunJournal& report, LogItem::Status threshold);

// Whether the run fails the gate: a problem, or a journal not whole.
bool Fails(const GateRun& run);

// Writes the runs in `format` to standard output; TEXT and GITHUB also end
// with one summary line a run, GITLAB and MARKDOWN are documents of their own.
void WriteGate(const std::vector<GateRun>& runs, LogItem::Status threshold, GateFormat format);
