// Loading and releasing shared objects, and the error code of a failed load.
#pragma once

#include "platform/WinTypes.h"

// dlopen(path, RTLD_NOW | RTLD_LOCAL). Null when the load fails; GetLastError
// then gives the reason.
HINSTANCE LoadLibraryA(const char* path);
// dlclose of a handle from LoadLibraryA.
BOOL FreeLibrary(HINSTANCE library);
// The reason for this thread's last failed LoadLibraryA. dlopen gives no
// number, so it is the errno of opening or reading the file where one of
// those fails, and ENOEXEC (8) for every other failure (not an ELF shared
// object, wrong machine, a missing dependency or symbol, ...).
DWORD GetLastError();
