// Loading and releasing shared objects, and the error code of a failed load.
#pragma once

#include "platform/LibraryFile.h"
#include "platform/WinTypes.h"

// Loads the open `file` itself, with dlopen(RTLD_NOW | RTLD_LOCAL) through
// /proc/self/fd, so that the library loaded is the file that was opened and
// checked even when its path now names another file. Only a regular file is
// handed to the loader. Null when the load fails; GetLastError then gives
// the reason.
HINSTANCE LoadLibraryFile(const LibraryFile& file);
// dlclose of a handle from LoadLibraryFile.
BOOL FreeLibrary(HINSTANCE library);
// The reason for this thread's last failed LoadLibraryFile. dlopen gives no
// number, so it is the errno of opening or reading the file where one of
// those fails, EISDIR for a folder, and ENOEXEC (8) for every other failure
// (not a regular file, not an ELF shared object, wrong machine, a missing
// dependency or symbol, ...).
DWORD GetLastError();
