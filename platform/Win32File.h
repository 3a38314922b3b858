// File search, reduced to what the resource loader asks of it: whether a file
// exists at an exact path.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

typedef void* HANDLE;
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

// Opens a search for exactly `path` (no wildcards): a handle when something
// exists there, INVALID_HANDLE_VALUE when not. Close each handle with
// FindClose.
HANDLE FindFirstFileA(const char* path);
BOOL FindClose(HANDLE search);
