// Loading and releasing shared objects, and the error code of a failed load.
#pragma once

#include "platform/detail/ApiTypes.h"
#include "platform/detail/LibraryFile.h"

// Loads the open `file`, so that the library loaded is the file that was
// opened and checked. Only a regular file is handed to the loader. Null when
// the load fails; GetLastError then gives the reason.
//
// Linux: dlopen(RTLD_NOW | RTLD_LOCAL) of the file's path, when the path
// still names the open file, and the library kept only when the loaded
// object is that file (device and inode of its mapping in /proc/self/maps;
// without /proc, of the file at the name it was loaded under); otherwise
// ENOEXEC. Windows: LoadLibraryExA of the file's path,
// which the open file keeps from being written, renamed or deleted; the
// library's own dependencies are looked for only beside it and in the system
// directory (never in the current directory or along PATH).
HINSTANCE LoadLibraryFile(const LibraryFile& file);

#if defined(_WIN32)
#include "platform/windows/WindowsApi.h" // FreeLibrary, GetLastError
#else
// dlclose of a handle from LoadLibraryFile.
BOOL FreeLibrary(HINSTANCE library);
// The reason for this thread's last failed LoadLibraryFile. dlopen gives no
// number, so it is the errno of opening or reading the file where one of
// those fails, EISDIR for a folder, and ENOEXEC (8) for every other failure
// (not a regular file, not an ELF shared object, wrong machine, a missing
// dependency or symbol, ...).
DWORD GetLastError();
#endif
