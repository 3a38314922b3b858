// Product versions of files, read from their RunJournal version note.
#pragma once

#include "platform/WinTypes.h"

// True only when the product versions of both files can be read and are
// equal in both words. `pathB` is not read when `pathA` has no version.
bool HasSameProductVersion(const char* pathA, const char* pathB);

// Reads the product version of the file at `path` without loading it. False,
// leaving the outputs untouched, when the file cannot be read, is not a
// regular file or has no well-formed version note.
bool GetProductVersion(const char* path, DWORD& versionLS, DWORD& versionMS);
