// The exchange-format subcommands: `NAME FILE [-o OUT]` reads FILE (a
// journal or a JSON document) as every reading command does and writes it
// in one format to OUT or standard output.
#pragma once

#include "tools/rj/JournalInput.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <iosfwd>
#include <string>

// Adds the subcommand `name`; returns it for options of its own.
using ReportWriter = std::function<void(std::ostream& out, const LoadedJournal& loaded)>;
CLI::App* AddExportCommand(CLI::App& app, const std::string& name, const std::string& help,
                           ReportWriter write);
