// What `rj text` and `rj follow` print, as journalctl picks its entries:
// --min (a status), --since and --until (times or durations before now),
// -n (the last N), and -o text|json (the text form's lines, or one JSON
// object an item, JSON Lines).
#pragma once

#include "report/RunJournal.h"
#include "tools/rj/Times.h"
#include "tools/rj/TreeOrder.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <vector>

enum class ItemFormat { TEXT, JSON };

struct SelectionOptions {
    LogItem::Status minStatus = LogItem::INFO;
    std::string since, until; // as given; read once every option is known
    long last = -1;           // -n; -1 for no limit
    ItemFormat format = ItemFormat::TEXT;
    TimeZone zone = TimeZone::UTC;
};

// Adds --min, --since, --until, -n, -o and --local; `last` names -n's default in --help.
void AddSelectionOptions(CLI::App& command, SelectionOptions& options, const std::string& last);

struct Selection {
    LogItem::Status minStatus = LogItem::INFO;
    std::int64_t since = INT64_MIN;
    std::int64_t until = INT64_MAX;
    long last = -1;
    ItemFormat format = ItemFormat::TEXT;
    // Whether any item is left out other than by status.
    bool Narrowed() const { return since != INT64_MIN || until != INT64_MAX || last >= 0; }
    // Whether the item's span meets [since, until]; an open item lasts until now.
    bool InTime(const ItemTimes& times) const;
};

// The times read (an unreadable one ends the command with EXIT_USAGE).
Selection ResolveSelection(const SelectionOptions& options);

// The rows of the tree order that pass the status filter (an item below the
// minimum is left out with its branch, as the text form leaves it out).
std::vector<TreeRow> RowsAtLeast(const RunJournal& report, LogItem::Status minStatus);

// The rows to print: those at the minimum status, in the time range, the
// last `last` of them.
std::vector<TreeRow> SelectRows(const RunJournal& report, const Selection& selection);
