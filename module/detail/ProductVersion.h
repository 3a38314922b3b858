// Product versions of files: read from their RunJournal version note on
// Linux, from their VS_VERSIONINFO resource on Windows.
#pragma once

#include "platform/detail/ApiTypes.h"
#include "platform/detail/LibraryFile.h"

// True only when the product versions of both files can be read and are
// equal in both words. `fileB` is not read when `pathA` has no version.
bool HasSameProductVersion(const char* pathA, const LibraryFile& fileB);

// Reads the product version of the open `file` without loading it, through
// its descriptor. False, leaving the outputs untouched, when the file cannot
// be read, is not a regular file or has no well-formed version note.
bool GetProductVersion(const LibraryFile& file, DWORD& versionLS, DWORD& versionMS);
// The same for the file at `path`.
bool GetProductVersion(const char* path, DWORD& versionLS, DWORD& versionMS);
