// Finding, checking and loading the resource libraries beside the library's
// own file.
#pragma once

#include "platform/detail/ApiTypes.h"

// Loads the library `fileName` from the directory of `module`'s file when it
// is there and carries the same product version as `module`, telling the user
// when it is there but cannot be used. Then, once per load of this library,
// loads SharedUiText.dll from the same directory and keeps it for the life of
// the process. Returns the handle of `fileName`'s library, or null.
//
// A path that cannot be read counts as a missing file; so, on Windows, does
// one that with the file name does not fit in MAX_PATH bytes.
HINSTANCE LoadResourceLibrary(HINSTANCE module, const char* fileName);
