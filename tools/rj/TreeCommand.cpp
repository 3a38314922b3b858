// rj tree FILE [--min STATUS] [--color WHEN]: the report as a tree for a
// terminal, with the type and status in colour, each branch's error and
// warning counts, and durations.
#include "tools/rj/Commands.h"
#include "tools/rj/ItemSelection.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Lines.h"
#include "tools/rj/Options.h"
#include "tools/rj/Terminal.h"
#include "tools/rj/TreeOrder.h"
#include "views/detail/Timeline.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct TreeOptions {
    std::string path;
    LogItem::Status minStatus = LogItem::INFO;
    ColourMode colour = ColourMode::AUTO;
    bool noPager = false;
};

// Gives the escape code when colour is on and an empty string otherwise, so the printing code
// appends styles without testing each time.
struct Style {
    bool on;
    const char* operator()(const char* code) const { return on ? code : ""; }
};
const char* const kReset = "\033[0m";
const char* const kBold = "\033[1m";
const char* const kDim = "\033[2m";

// Bold red for FATAL, yellow for WARNING, and cyan for every other value.
const char* StatusColour(LogItem::Status status) {
    switch (status) {
    case LogItem::FATAL:
        return "\033[1;31m";
    case LogItem::WARNING:
        return "\033[33m";
    default:
        return "\033[36m";
    }
}

// For each row, whether it is the last sub-item of its parent among the rows.
std::vector<bool> LastOfParent(const std::vector<TreeRow>& rows) {
    // Walks the rows backwards, so a row's later siblings have been seen before it. For depths 0,
    // 1, 2, 1 the last row marks level 1, and the second row then finds that mark and is not the
    // last.
    std::vector<bool> last(rows.size());
    std::vector<bool> laterSibling; // by depth, for the rows after the current one
    for (std::size_t r = rows.size(); r-- > 0;) {
        const auto depth = static_cast<std::size_t>(rows[r].depth);
        if (laterSibling.size() < depth + 1)
            laterSibling.resize(depth + 1, false);
        last[r] = !laterSibling[depth];
        laterSibling[depth] = true;
        // Without this cut, marks from this row's branch would be taken for later siblings by the
        // rows of an earlier sibling's branch.
        laterSibling.resize(depth + 1); // deeper levels belonged to this row's branch
    }
    return last;
}

// Adds nothing when both counts are 0. The colour is reset after each count, so the comma and
// brackets stay plain.
void PrintCounts(std::string& line, const LogItem& item, const Style& style) {
    const int errors = item.GetErrorCount(), warnings = item.GetWarningCount();
    if (errors == 0 && warnings == 0)
        return;
    line += "  [";
    if (errors > 0) {
        line += style(StatusColour(LogItem::FATAL));
        line += Counted(static_cast<std::uint64_t>(errors), "error");
        line += style(kReset);
    }
    if (warnings > 0) {
        if (errors > 0)
            line += ", ";
        line += style(StatusColour(LogItem::WARNING));
        line += Counted(static_cast<std::uint64_t>(warnings), "warning");
        line += style(kReset);
    }
    line += ']';
}

void RunTree(const TreeOptions& options) {
    Progress progress;
    LoadedJournal loaded = LoadReportForCommand(options.path, progress);
    const RunJournal& report = loaded.report;
    progress.Phase("building the tree");
    const std::vector<TreeRow> rows = RowsAtLeast(report, options.minStatus);
    // Worked out on the rows already filtered by status, so that the last row shown under a parent
    // gets the closing branch even when later sub-items were left out.
    const std::vector<bool> last = LastOfParent(rows);
    // Decided before the Pager exists: once it has started, standard output is a pipe, and
    // automatic colour would be off.
    const Style style{UseColour(options.colour, stdout)};

    // The latest time of any item: the root's duration is the run's.
    const std::int64_t runEnd = runjournal::Timeline(report).Latest();

    // The progress line is cleared before the pager can take over the screen, and with the phase
    // empty it is not drawn again.
    progress.Done();
    const Pager pager(!options.noPager);
    std::vector<bool> open; // by depth: whether the ancestor there has later sub-items
    std::string line;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const LogItem& item = report.GetItem(rows[r].idx);
        const auto depth = static_cast<std::size_t>(rows[r].depth);
        line.clear();
        if (depth > 0) {
            // Keeps the entries of the ancestors, levels 0 to depth - 1, and drops those of
            // branches already left; this row's own entry is then added at index depth.
            open.resize(depth);
            line += style(kDim);
            // Each ancestor below the root takes three columns: a bar while it has later
            // sub-items, blanks once it has none. A row at depth 3 draws levels 1 and 2, then its
            // own branch mark.
            for (std::size_t d = 1; d < depth; ++d)
                line += open[d] ? "\xe2\x94\x82  " : "   ";
            line += last[r] ? "\xe2\x94\x94\xe2\x94\x80 " : "\xe2\x94\x9c\xe2\x94\x80 ";
            line += style(kReset);
            open.push_back(!last[r]);
        } else {
            open.assign(1, false);
        }
        // A message is introduced by its status name, other items by their type name in the status
        // colour, and the root at depth 0 by neither.
        const LogItem::Type type = item.GetType();
        if (type == LogItem::MESSAGE) {
            line += style(StatusColour(item.GetStatus()));
            line += LogItem::GetStatusName(item.GetStatus());
            line += style(kReset);
            line += ' ';
        } else if (type != LogItem::ROOT || depth > 0) {
            line += style(kBold);
            line += style(StatusColour(item.GetStatus()));
            const char* name = LogItem::GetTypeName(type);
            // The temporary string lives until the end of this statement, so its characters are
            // copied into the line in time.
            line += *name != '\0' ? name : ("type " + std::to_string(type)).c_str();
            line += style(kReset);
            line += ' ';
        }
        line += Printable(item.GetDescr().c_str()); // up to a NUL, as the text form
        if (item.GetSaved() != LogItem::NONE) {
            line += style(kDim);
            line += " (";
            line += LogItem::GetSavedName(item.GetSaved());
            line += ')';
            line += style(kReset);
        }
        if (type != LogItem::MESSAGE) {
            PrintCounts(line, item, style);
            const ItemTimes times = report.GetItemTimes(rows[r].idx);
            line += style(kDim);
            // The root is tested first and measured up to the latest time of the run, so it is
            // never shown as open. For other items a negative end means that there is none yet.
            if (rows[r].idx < 0)
                line += "  " + FormatDuration(runjournal::ElapsedNs(times.begin_ns, runEnd));
            else if (times.end_ns < 0)
                line += "  open";
            else
                line += "  " + FormatDuration(runjournal::ElapsedNs(times.begin_ns, times.end_ns));
            line += style(kReset);
        }
        PutLine(line);
    }
    FlushOutput();
}

} // namespace

void AddTreeCommand(CLI::App& app) {
    // Shared with the callback, which runs after this function has returned and reads the values
    // that parsing stored here.
    auto options = std::make_shared<TreeOptions>();
    CLI::App* command = app.add_subcommand(
        "tree",
        "Show the report as a tree: types and statuses in colour, counts per branch, durations");
    AddInputArgument(*command, options->path);
    AddMinStatusOption(*command, options->minStatus);
    AddColourOption(*command, options->colour);
    command->add_flag("--no-pager", options->noPager, "Never page the output on a terminal");
    command->callback([options] { RunTree(*options); });
}
