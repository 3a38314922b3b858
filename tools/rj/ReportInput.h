// What the exchange-format subcommands read and write: a report from a
// journal or from its JSON form, and output to standard output or a file.
#pragma once

#include "tools/rj/JournalInput.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <iosfwd>
#include <initializer_list>
#include <string>

// The report in `path`: a journal, or a JSON document as `rj json` writes
// it (told apart by the first byte that is not white space, '{'). A journal
// without its end mark is noted on standard error and used as far as it
// goes. `loaded.info.format_version` is 0 for a JSON document without
// journal fields. Errors end the command with EXIT_UNREADABLE.
LoadedJournal LoadReportForCommand(const std::string& path, Progress& progress);

// The journal fields to put into an export: null when there are none.
const JournalLoadInfo* OriginOf(const LoadedJournal& loaded);

// Ends the command with EXIT_USAGE when `output` names the same file as
// one of `inputs` (same device and inode, through any link): writing it would
// replace a journal a host may still be writing.
void RefuseInputAsOutput(const std::string& output, std::initializer_list<std::string> inputs);
// Runs `write` on standard output (`path` empty or "-") or on the file
// `path`, created or replaced, which must not be one of `inputs`; a failed
// write ends the command with EXIT_UNREADABLE.
void WriteOutput(const std::string& path, std::initializer_list<std::string> inputs,
                 const std::function<void(std::ostream&)>& write);

// Adds the subcommand `name FILE [-o OUT]`, which loads FILE (a journal or
// a JSON document) and writes the report with `write` to OUT or standard
// output. Returns the subcommand for options of its own.
using ReportWriter = std::function<void(std::ostream& out, const LoadedJournal& loaded)>;
CLI::App* AddExportCommand(CLI::App& app, const std::string& name, const std::string& help,
                           ReportWriter write);
