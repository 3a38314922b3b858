// The subcommands of `rj`. Each lives in a file of its own and adds itself to
// the application with one call, listed once in kCommands (Commands.cpp) in
// the order --help shows them: a new subcommand is a file and a line there.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

// Exit codes shared by every subcommand (listed in `rj --help`).
enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_CUT_SHORT = 1,  // the journal was cut short or is damaged (what could be read was used)
    EXIT_UNREADABLE = 2, // a file cannot be read or written, or is not a journal
    EXIT_USAGE = 64,     // the command line is wrong
};
// rj diff: something got worse from the base run to the new one; rj check
// --fail-on: a run holds a message at the status given.
const int EXIT_REGRESSION = 1;

void AddTextCommand(CLI::App& app);
void AddTreeCommand(CLI::App& app);
void AddStatsCommand(CLI::App& app);
void AddCheckCommand(CLI::App& app);
void AddFollowCommand(CLI::App& app);
void AddLsCommand(CLI::App& app);
void AddHtmlCommand(CLI::App& app);
void AddJsonCommand(CLI::App& app);
void AddJUnitCommand(CLI::App& app);
void AddOtlpCommand(CLI::App& app);
void AddTraceCommand(CLI::App& app);
void AddImportCommand(CLI::App& app);
void AddDiffCommand(CLI::App& app);
void AddArchiveCommand(CLI::App& app); // where RJ_WITH_ARCHIVE is defined

// Adds every subcommand, in the order of kCommands.
void AddCommands(CLI::App& app);

// The subcommand whose name is closest to `word` (a typing slip away), or
// empty when none is.
std::string ClosestCommand(const CLI::App& app, const std::string& word);
