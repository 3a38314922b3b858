// Loading and releasing libraries, and the error code of a failed load.
#pragma once

#include "platform/WinTypes.h"

// Loads the library at exactly `path`; null when the load fails, GetLastError
// then gives the reason. On Windows LoadLibraryExA, which looks for the
// library's own dependencies only beside it and in the system directory
// (never in the current directory or along PATH); elsewhere
// dlopen(path, RTLD_NOW | RTLD_LOCAL).
HINSTANCE LoadLibraryFile(const char* path);

#if defined(_WIN32)
#include "platform/win32/WindowsApi.h" // FreeLibrary, GetLastError
#else
// dlclose of a handle from LoadLibraryFile.
BOOL FreeLibrary(HINSTANCE library);
// The reason for this thread's last failed LoadLibraryFile. dlopen gives no
// number, so it is the errno of opening or reading the file where one of
// those fails, and ENOEXEC (8) for every other failure (not an ELF shared
// object, wrong machine, a missing dependency or symbol, ...).
DWORD GetLastError();
#endif
