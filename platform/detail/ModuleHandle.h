// The instance handle of the library's own module.
#pragma once

#include "platform/detail/ApiTypes.h"

// Linux: the load base of librunjournal.so. Windows: the base of
// RunJournal.dll's image, the handle its DllMain is given. Valid from before
// any constructor of the library runs.
HINSTANCE LibraryInstanceHandle();
