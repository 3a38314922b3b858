// rj tree FILE [--min STATUS] [--color WHEN]: the report as a tree for a
// terminal, with the type and status in colour, each branch's error and
// warning counts, and durations.
#include "tools/rj/Commands.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Lines.h"
#include "tools/rj/Options.h"
#include "tools/rj/Terminal.h"
#include "tools/rj/TreeOrder.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct TreeOptions {
    std::string path;
    LogItem::Status minStatus = LogItem::INFO;
    ColourMode colour = ColourMode::AUTO;
};

struct Style {
    bool on;
    const char* operator()(const char* code) const { return on ? code : ""; }
};
const char* const kReset = "\033[0m";
const char* const kBold = "\033[1m";
const char* const kDim = "\033[2m";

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

// The rows that pass the filter, in tree order: an item below the minimum
// status is left out with its branch, as the text form does.
std::vector<TreeRow> Filtered(const RunJournal& report, LogItem::Status minStatus) {
    std::vector<TreeRow> rows = TreeOrder(report);
    std::size_t kept = 0;
    for (std::size_t r = 0; r < rows.size();) {
        if (report.GetItem(rows[r].idx).GetStatus() < minStatus) {
            const std::int32_t depth = rows[r].depth;
            for (++r; r < rows.size() && rows[r].depth > depth;)
                ++r;
            continue;
        }
        rows[kept++] = rows[r++];
    }
    rows.resize(kept);
    return rows;
}

// For each row, whether it is the last sub-item of its parent among the rows.
std::vector<bool> LastOfParent(const std::vector<TreeRow>& rows) {
    std::vector<bool> last(rows.size());
    std::vector<bool> laterSibling; // by depth, for the rows after the current one
    for (std::size_t r = rows.size(); r-- > 0;) {
        const auto depth = static_cast<std::size_t>(rows[r].depth);
        if (laterSibling.size() < depth + 1)
            laterSibling.resize(depth + 1, false);
        last[r] = !laterSibling[depth];
        laterSibling[depth] = true;
        laterSibling.resize(depth + 1); // deeper levels belonged to this row's branch
    }
    return last;
}

void PrintCounts(std::string& line, const LogItem& item, const Style& style) {
    const int errors = item.GetErrorCount(), warnings = item.GetWarningCount();
    if (errors == 0 && warnings == 0)
        return;
    line += "  [";
    if (errors > 0) {
        line += style(StatusColour(LogItem::FATAL));
        line += std::to_string(errors) + (errors == 1 ? " error" : " errors");
        line += style(kReset);
    }
    if (warnings > 0) {
        if (errors > 0)
            line += ", ";
        line += style(StatusColour(LogItem::WARNING));
        line += std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
        line += style(kReset);
    }
    line += ']';
}

void RunTree(const TreeOptions& options) {
    Progress progress;
    LoadedJournal loaded = LoadForCommand(options.path, progress);
    if (!loaded.info.ended_cleanly)
        NoteCutShort(options.path, loaded.info);
    RunJournal& report = loaded.report;
    progress.Phase("building the tree");
    report.GetItem(-1).Refresh();
    const std::vector<TreeRow> rows = Filtered(report, options.minStatus);
    const std::vector<bool> last = LastOfParent(rows);
    const Style style{UseColour(options.colour, stdout)};

    // The latest end of any item: the root's duration is the run's.
    std::int64_t runEnd = report.GetItemTimes(-1).begin_ns;
    for (int i = 0; i < report.GetItemCount(); ++i)
        runEnd = std::max({runEnd, report.GetItemTimes(i).begin_ns, report.GetItemTimes(i).end_ns});

    progress.Done();
    std::vector<bool> open; // by depth: whether the ancestor there has later sub-items
    std::string line;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const LogItem& item = report.GetItem(rows[r].idx);
        const auto depth = static_cast<std::size_t>(rows[r].depth);
        line.clear();
        if (depth > 0) {
            open.resize(depth);
            line += style(kDim);
            for (std::size_t d = 1; d < depth; ++d)
                line += open[d] ? "\xe2\x94\x82  " : "   ";
            line += last[r] ? "\xe2\x94\x94\xe2\x94\x80 " : "\xe2\x94\x9c\xe2\x94\x80 ";
            line += style(kReset);
            open.push_back(!last[r]);
        } else {
            open.assign(1, false);
        }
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
            line += *name != '\0' ? name : ("type " + std::to_string(type)).c_str();
            line += style(kReset);
            line += ' ';
        }
        line += item.GetDescr().c_str();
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
            if (rows[r].idx < 0)
                line += "  " + FormatDuration(runEnd - times.begin_ns);
            else if (times.end_ns < 0)
                line += "  open";
            else
                line += "  " + FormatDuration(times.end_ns - times.begin_ns);
            line += style(kReset);
        }
        line += '\n';
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
            Fail("standard output", "cannot write", EXIT_UNREADABLE);
    }
    if (std::fflush(stdout) != 0)
        Fail("standard output", "cannot write", EXIT_UNREADABLE);
}

} // namespace

void AddTreeCommand(CLI::App& app) {
    auto options = std::make_shared<TreeOptions>();
    CLI::App* command = app.add_subcommand(
        "tree",
        "Show the report as a tree: types and statuses in colour, counts per branch, durations");
    AddJournalArgument(*command, options->path);
    AddMinStatusOption(*command, options->minStatus);
    AddColourOption(*command, options->colour);
    command->callback([options] { RunTree(*options); });
}
