// Reading a journal for a subcommand, with errors that name the file.
#pragma once

#include "journal/JournalLoadInfo.h"
#include "report/RunJournal.h"

#include <string>

class Progress;

struct LoadedJournal {
    RunJournal report;
    JournalLoadInfo info;
};

// Loads the journal at `path` (up to the first damage when `salvage`). A file
// that cannot be read or is not a journal is reported on standard error and
// ends the command with EXIT_UNREADABLE.
LoadedJournal LoadForCommand(const std::string& path, Progress& progress, bool salvage = false);

// Reports "rj: PATH: what" on standard error and ends the command with `code`.
[[noreturn]] void Fail(const std::string& path, const std::string& what, int code);

// Says on standard error that the journal at `path` has no end mark.
void NoteCutShort(const std::string& path, const JournalLoadInfo& info);
