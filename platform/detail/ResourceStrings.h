// Reading one string from a module's string table.
#pragma once

#include "platform/detail/ApiTypes.h"

#include <string>

// Replaces `text` by the string `id` of the string table of `module`, in
// UTF-8: the library's own table for the library's own instance handle,
// otherwise the table of the resource library behind the handle (on Linux
// the RunJournalStringTable it exports, on Windows its STRINGTABLE resource,
// read with LoadString). False, leaving `text` alone, when there is no such
// string.
bool LoadResourceString(HINSTANCE module, UINT id, std::string& text);
