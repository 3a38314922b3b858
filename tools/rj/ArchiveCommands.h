// rj archive: the subcommands over a run archive, each in a file of its own,
// and what they share.
#pragma once

#include "archive/detail/ArchiveStore.h"
#include "archive/detail/FleetQueries.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

void AddArchiveAddCommand(CLI::App& archive);
void AddArchiveWatchCommand(CLI::App& archive);
void AddArchiveQueryCommands(CLI::App& archive); // runs, failing, warnings, slow, trend
void AddArchiveSchemaCommand(CLI::App& archive);
void AddArchiveReportCommand(CLI::App& archive);

// --archive A: a SQLite file (default runs.db) or clickhouse://HOST:PORT/DB.
void AddArchiveOption(CLI::App& command, std::string& address);
// --since, --host, --job; `since` is parsed by FleetFilterFrom.
void AddFilterOptions(CLI::App& command, std::string& since,
                      runjournal::archive::FleetFilter& filter);
// Sets filter.since_ns from `since`: "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS"
// (UTC), or "Nd" / "Nh" (days or hours before now); empty: no limit.
// Throws CLI::ValidationError for anything else.
void ParseSince(const std::string& since, runjournal::archive::FleetFilter& filter);
// Opens the archive, or says why not on standard error and ends the command
// with EXIT_UNREADABLE.
std::unique_ptr<runjournal::archive::ArchiveStore>
OpenArchiveForCommand(const std::string& address,
                      runjournal::archive::Missing missing = runjournal::archive::Missing::Create);
// Runs `work`; an ArchiveError is said on standard error and ends the
// command with EXIT_UNREADABLE.
template <typename Work> void WithArchiveErrors(Work&& work);

#include <cstdio>

template <typename Work> void WithArchiveErrors(Work&& work) {
    try {
        work();
    } catch (const runjournal::archive::ArchiveError& e) {
        std::fprintf(stderr, "rj archive: %s\n", e.what());
        throw CLI::RuntimeError(2);
    }
}
