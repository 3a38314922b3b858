// Options that several subcommands share.
#pragma once

#include "report/LogItem.h"
#include "tools/rj/Terminal.h"

#include <CLI/CLI.hpp>
#include <string>

// The journal file, a required positional argument.
void AddJournalArgument(CLI::App& command, std::string& path);
// --min info|warning|fatal: the text form's minimum status.
void AddMinStatusOption(CLI::App& command, LogItem::Status& minStatus);
// --color auto|always|never.
void AddColourOption(CLI::App& command, ColourMode& mode);
