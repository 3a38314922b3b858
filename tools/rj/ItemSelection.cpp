/*
 * Turns the filter options of a command into the list of tree rows to print. The options are first
 * stored as given; ResolveSelection reads the times once parsing is over, because --local may come
 * after --since on the command line. SelectRows then filters by status, by time and by count, in
 * that order, so the count applies to what the other two have left.
 */
#include "tools/rj/ItemSelection.h"

#include "tools/rj/Commands.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Options.h"

#include <chrono>

void AddSelectionOptions(CLI::App& command, SelectionOptions& options, const std::string& last) {
    AddMinStatusOption(command, options.minStatus);
    command
        .add_option("--since", options.since,
                    "Only items that last until this time or later: a time (2026-12-18 "
                    "16:34[:12]), now, or a duration before now (-10m, -2h, -1d)")
        ->type_name("TIME");
    command.add_option("--until", options.until, "Only items that began by this time")
        ->type_name("TIME");
    command.add_option("-n,--lines", options.last, "Only the last N items")
        ->check(CLI::NonNegativeNumber)
        ->type_name("N")
        ->default_str(last);
    AddChoiceOption<ItemFormat>(command, "-o,--output", options.format,
                                {{"text", ItemFormat::TEXT}, {"json", ItemFormat::JSON}},
                                "text: the text form's lines; json: one JSON object an item "
                                "(JSON Lines, as the items of rj json)",
                                "text");
    AddTimeZoneOption(command, options.zone);
}

bool Selection::InTime(const ItemTimes& times) const {
    // An open item has a negative end and is treated as endless, so since never excludes it. Both
    // limits are inclusive: for 100 to 200, an item from 50 to 100 is in and one that begins at
    // 201 is out.
    const std::int64_t end = times.end_ns < 0 ? INT64_MAX : times.end_ns;
    return end >= since && times.begin_ns <= until;
}

Selection ResolveSelection(const SelectionOptions& options) {
    Selection selection;
    selection.minStatus = options.minStatus;
    selection.last = options.last;
    selection.format = options.format;
    // One reading of the clock serves both limits, so -2h and -1h lie exactly an hour apart. An
    // option not given keeps its extreme default and limits nothing.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    if (!options.since.empty() && !ParseTime(options.since, options.zone, now, selection.since))
        Fail("--since", "not a time: " + options.since, EXIT_USAGE);
    if (!options.until.empty() && !ParseTime(options.until, options.zone, now, selection.until))
        Fail("--until", "not a time: " + options.until, EXIT_USAGE);
    return selection;
}

std::vector<TreeRow> RowsAtLeast(const RunJournal& report, LogItem::Status minStatus) {
    std::vector<TreeRow> rows = TreeOrder(report);
    std::size_t kept = 0;
    for (std::size_t r = 0; r < rows.size();) {
        // In tree order the descendants of a row follow it directly with greater depths. With
        // depths 0 1 2 2 1 and the second row too low, the scan goes on at the fifth; the status
        // of the skipped rows is not looked at.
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

std::vector<TreeRow> SelectRows(const RunJournal& report, const Selection& selection) {
    std::vector<TreeRow> rows = RowsAtLeast(report, selection.minStatus);
    // Unlike the status filter, this one judges each row by itself: a child can stay when its
    // parent is dropped.
    if (selection.since != INT64_MIN || selection.until != INT64_MAX) {
        std::size_t kept = 0;
        for (const TreeRow& row : rows)
            if (selection.InTime(report.GetItemTimes(row.idx)))
                rows[kept++] = row;
        rows.resize(kept);
    }
    // The sign is tested before the cast, as -1 means no limit. Of 5 rows, a limit of 2 erases the
    // first 3, and 0 erases them all.
    if (selection.last >= 0 && rows.size() > static_cast<std::size_t>(selection.last))
        rows.erase(rows.begin(), rows.end() - selection.last);
    return rows;
}
