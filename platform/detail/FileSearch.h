// File search, reduced to what the resource loader asks of it: whether a file
// exists at an exact path.
#pragma once

#include "platform/detail/ApiTypes.h"

#if defined(_WIN32)
#include "platform/windows/WindowsApi.h" // HANDLE, INVALID_HANDLE_VALUE, FindClose
#else
#include <cstdint>

typedef void* HANDLE;
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

BOOL FindClose(HANDLE search);
#endif

// Opens a search for exactly `path` (no wildcards): a handle when something
// exists there, INVALID_HANDLE_VALUE when not. Close each handle with
// FindClose.
HANDLE FindFirstFileA(const char* path);
