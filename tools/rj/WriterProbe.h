// Whether a process still writes a journal: its writer holds an advisory
// lock on the file from its creation to StopJournal, which the kernel drops
// when the process dies.
#pragma once

#include <string>

enum class JournalWriterState { ALIVE, GONE, UNKNOWN };

// UNKNOWN where the file cannot be opened or has no locks (and on Windows).
JournalWriterState ProbeWriter(const std::string& path);
