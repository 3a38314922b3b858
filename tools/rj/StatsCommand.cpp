// rj stats FILE [--local]: items by type and status, totals, the run's
// duration, the slowest items of each type, and how the journal ended.
#include "tools/rj/Commands.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Lines.h"
#include "tools/rj/Options.h"
#include "tools/rj/Terminal.h"
#include "views/detail/Timeline.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// How many items per type the last section lists at most.
constexpr std::size_t kSlowest = 3;

struct StatsOptions {
    std::string path;
    TimeZone zone = TimeZone::UTC;
    bool noPager = false;
};

// What is gathered for one item type during the single pass in RunStats; both the table and the
// list of slowest items are printed from it.
struct TypeStats {
    std::array<std::uint64_t, 4> byStatus{}; // INFO, WARNING, FATAL, any other value
    // Items without an end. They are in `byStatus` as well, so this is a part of the total and not
    // an addition to it.
    std::uint64_t open = 0;
    std::vector<std::pair<std::int64_t, int>> slowest; // duration, index; longest first
};

// Falls back to the number when the library has no name for the type: an unnamed type 42 is shown
// as "type 42".
std::string TypeLabel(std::int32_t type) {
    const char* name = LogItem::GetTypeName(static_cast<LogItem::Type>(type));
    return *name != '\0' ? name : "type " + std::to_string(type);
}

// A row of the table: the label, then each count right-aligned in its column.
std::string TableRow(const std::string& label, const std::vector<std::string>& cells) {
    // One width per cell, so a row may have at most six. A full row takes 2 + 14 + 5 * 11 + 9 = 80
    // columns as long as the label and counts fit their columns.
    static const std::size_t widths[] = {10, 10, 10, 10, 10, 8};
    std::string row = "  " + PadRight(label, 14);
    for (std::size_t c = 0; c < cells.size(); ++c)
        row += ' ' + PadLeft(cells[c], widths[c]);
    return row;
}

// Yields the six cells of a row: the four counts, their sum and the open items. Counts of 5, 1, 0
// and 2 with 3 open give 5, 1, 0, 2, 8, 3.
std::vector<std::string> Cells(const std::array<std::uint64_t, 4>& byStatus, std::uint64_t open) {
    std::uint64_t sum = 0;
    std::vector<std::string> cells;
    for (const std::uint64_t count : byStatus) {
        sum += count;
        cells.push_back(std::to_string(count));
    }
    cells.push_back(std::to_string(sum));
    cells.push_back(std::to_string(open));
    return cells;
}

void RunStats(const StatsOptions& options) {
    Progress progress;
    LoadedJournal loaded = LoadReportForCommand(options.path, progress);
    const RunJournal& report = loaded.report;
    const JournalLoadInfo& info = loaded.info;
    progress.Phase("counting");

    // Ordered by type number, which sets the order of the rows below. An entry comes into being
    // with the first item of its type, so a type without items has no row.
    std::map<std::int32_t, TypeStats> types;
    const runjournal::Timeline timeline(report);
    const std::int64_t start = timeline.Start(), runEnd = timeline.Latest();
    // Runs over the items from 0, which leaves the root at -1 out of the table.
    for (int i = 0; i < report.GetItemCount(); ++i) {
        const LogItem& item = report.GetItem(i);
        TypeStats& stats = types[item.GetType()];
        const std::int32_t status = item.GetStatus();
        // A status outside INFO to FATAL, such as -1, goes to the last slot instead of past the
        // array, so the four counts still add up to the number of items.
        ++stats.byStatus[status >= 0 && status <= LogItem::FATAL ? status : 3];
        const ItemTimes times = report.GetItemTimes(i);
        // A negative end marks an item that never ended. It has no duration to rank, but its
        // status has been counted above.
        if (times.end_ns < 0) {
            ++stats.open;
            continue;
        }
        // Keep the few longest, longest first.
        auto& slowest = stats.slowest;
        const std::pair<std::int64_t, int> entry{
            runjournal::ElapsedNs(times.begin_ns, times.end_ns), i};
        // With 90, 70 and 40 in the list, a new 80 makes 90, 80, 70, 40 and the 40 is dropped. A
        // new 40 is not taken in, and upper_bound puts an equal duration behind those already
        // there, so on a tie the item with the lower index wins.
        if (slowest.size() < kSlowest || entry.first > slowest.back().first) {
            slowest.insert(
                std::upper_bound(slowest.begin(), slowest.end(), entry,
                                 [](const auto& a, const auto& b) { return a.first > b.first; }),
                entry);
            if (slowest.size() > kSlowest)
                slowest.pop_back();
        }
    }
    progress.Done();
    // Made only after loading and counting are done, and kept in scope until after the final
    // flush. It must be a named variable, as a temporary would be destroyed at once.
    const Pager pager(!options.noPager);

    const LogItem& root = report.GetItem(-1);
    if (loaded.json) {
        PutLine("Source    " + Printable(options.path) + ", a report in JSON form");
    } else {
        PutLine("Journal   " + Printable(options.path));
    }
    if (!loaded.json || info.format_version != 0) {
        std::string end = info.ended_cleanly ? "          ended cleanly"
                                             : "          CUT SHORT: no end mark (the host stopped "
                                               "before closing it, or is still writing)";
        // Added to the line only when bytes were dropped, for instance "; 1 byte of a torn last
        // record dropped".
        if (info.torn_bytes > 0)
            end += "; " + Counted(info.torn_bytes, "byte") + " of a torn last record dropped";
        PutLine(end);
        PutLine("          " + Counted(info.records, "record") + ", format " +
                std::to_string(info.format_version) + ", written by library " +
                Printable(info.library_version) + ", started " +
                FormatTime(info.start_ns, options.zone));
    }
    PutLine("Report    " + Printable(root.GetDescr().c_str()));
    PutLine("Run       " + FormatTime(start, options.zone) + " to " +
            FormatTime(runEnd, options.zone) + ", " +
            FormatDuration(runjournal::ElapsedNs(start, runEnd)));
    PutLine("Totals    " + Counted(static_cast<std::uint64_t>(report.GetItemCount()), "item") +
            ", " + Counted(static_cast<std::uint64_t>(root.GetErrorCount()), "error") + ", " +
            Counted(static_cast<std::uint64_t>(root.GetWarningCount()), "warning") + ", status " +
            LogItem::GetStatusName(root.GetStatus()));

    PutLine("");
    PutLine("Items by type and status (after the roll-up)");
    PutLine(TableRow("type", {LogItem::GetStatusName(LogItem::INFO),
                              LogItem::GetStatusName(LogItem::WARNING),
                              LogItem::GetStatusName(LogItem::FATAL), "other", "total", "open"}));
    // Sums the rows as they are printed, so the "all" row agrees with the lines above it.
    std::array<std::uint64_t, 4> total{};
    std::uint64_t totalOpen = 0;
    for (const auto& [type, stats] : types) {
        for (std::size_t s = 0; s < 4; ++s)
            total[s] += stats.byStatus[s];
        totalOpen += stats.open;
        PutLine(TableRow(TypeLabel(type), Cells(stats.byStatus, stats.open)));
    }
    PutLine(TableRow("all", Cells(total, totalOpen)));

    PutLine("");
    PutLine("Slowest items of each type");
    for (const auto& [type, stats] : types) {
        if (type == LogItem::MESSAGE)
            continue; // a message begins and ends at once
        // The entries are stored longest first and need no sorting here. A type whose items are
        // all still open has none and prints nothing.
        for (const auto& [duration, idx] : stats.slowest)
            PutLine("  " + PadRight(TypeLabel(type), 14) + ' ' +
                    PadLeft(FormatDuration(duration), 12) + "  " +
                    Printable(report.GetItem(idx).GetDescr().c_str()));
    }
    // Last step, so that a write error held back by buffering still ends the command as a failure.
    FlushOutput();
}

} // namespace

void AddStatsCommand(CLI::App& app) {
    // Owned jointly with the callback, which runs once the command line has been parsed into it.
    auto options = std::make_shared<StatsOptions>();
    CLI::App* command = app.add_subcommand(
        "stats", "Items by type and status, totals, the run's duration, the slowest items of each "
                 "type, and whether the journal ended cleanly");
    AddInputArgument(*command, options->path);
    AddTimeZoneOption(*command, options->zone);
    command->add_flag("--no-pager", options->noPager, "Never page the output on a terminal");
    command->callback([options] { RunStats(*options); });
}
