// The library's own file name and paths beside it.
#pragma once

#include "platform/detail/ApiTypes.h"

#include <string>

// The path of the file of `module` (a shared object's load base, as the
// module state holds it); empty when the module is not known. Linux: any
// length. Windows: GetModuleFileNameA into MAX_PATH bytes, and a path that
// fills them (truncated) is no path.
std::string ModuleFilePath(HINSTANCE module);

// The drive and directory of `path` (up to and including its last
// separator) followed directly by `fileName`. Empty when `path` has no
// directory, or on Windows when the result with its NUL does not fit in
// MAX_PATH bytes: such a file counts as missing. Linux has no limit of its
// own here; a path the system cannot open is missing when it is looked for.
std::string PathBeside(const std::string& path, const char* fileName);
