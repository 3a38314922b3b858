// The library's own file name and paths beside it.
#pragma once

#include "platform/detail/ApiTypes.h"

#include <cstddef>

#if defined(_WIN32)
#include "platform/windows/WindowsApi.h" // GetModuleFileNameA, MAX_PATH
#else
// The longest path, terminating NUL included, that the resource loader uses.
#define MAX_PATH 260

// Writes the path of the file of `module` (a shared object's load base, as
// the module state holds it) to `path`. Returns its length, or 0 when the
// module is not known or its path with its NUL does not fit in `size` bytes;
// nothing is truncated.
DWORD GetModuleFileNameA(HINSTANCE module, char* path, DWORD size);
#endif

// Writes the drive and directory of `path` (up to and including its last
// separator) followed directly by `fileName` to `out`. False when `path` has
// no directory or the result with its NUL does not fit in `size` bytes: such
// a file counts as missing.
bool ComposePathBeside(const char* path, const char* fileName, char* out, std::size_t size);
