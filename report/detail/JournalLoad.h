// Rebuilding a report from the bytes of its journal (not installed).
#pragma once

#include "journal/JournalLoadInfo.h"
#include "report/RunJournal.h"

#include <cstddef>
#include <string>

// The report that the journal in `data` describes. `path` names the file
// in errors. Throws JournalFormatError as RunJournal::LoadJournal does.
RunJournal ReadJournal(const char* data, std::size_t size, const std::string& path,
                       JournalLoadInfo* info);
