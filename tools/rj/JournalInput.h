// What the subcommands read: a journal, or a report in the JSON form that
// `rj json` writes, with errors that name the file and say what is wrong.
#pragma once

#include "journal/JournalLoadInfo.h"
#include "report/RunJournal.h"

#include <string>

class Progress;

struct LoadedJournal {
    RunJournal report;
    JournalLoadInfo info; // format_version 0 for a JSON document without journal fields
    bool json = false;    // read from a JSON document
};

// Reports "rj: PATH: what" on standard error and ends the command with `code`.
[[noreturn]] void Fail(const std::string& path, const std::string& what, int code);
// The same with the system's reason for `error` (an errno value).
[[noreturn]] void FailWithReason(const std::string& path, const std::string& what, int error,
                                 int code);

// Ends the command unless `path` names a regular file: a missing file, a
// folder or a pipe gets the system's reason. Nothing is opened, so a FIFO
// cannot block the command.
void CheckInputFile(const std::string& path);

// The journal at `path`, up to the first damage when `salvage`. A file
// that cannot be read ends the command (EXIT_UNREADABLE) with the system's
// reason; a file that is not a journal, or is damaged, throws
// JournalFormatError for the caller to judge.
LoadedJournal ReadJournalFile(const std::string& path, bool salvage = false);

// What every reading command shows, the same for each: the journal or the
// JSON document at `path` (told apart by the first byte that is not white
// space, '{'), as loaded and then rolled up (Refresh of the root) unless
// `rollUp` is false. A journal without its end mark is noted on standard
// error and used as far as it goes; any other fault ends the command with
// EXIT_UNREADABLE, with the salvage hint where salvage would read something.
LoadedJournal LoadReportForCommand(const std::string& path, Progress& progress, bool rollUp = true);

// Whether the regular file at `path` holds a JSON document rather than a
// journal: its first byte that is not white space is '{'.
bool IsJsonReport(const std::string& path);

// The journal fields to put into an export: null when there are none.
const JournalLoadInfo* OriginOf(const LoadedJournal& loaded);

// Says on standard error that the journal at `path` has no end mark.
void NoteCutShort(const std::string& path, const JournalLoadInfo& info);
