/*
 * Loads a library, with its dependencies searched for only in its own folder and System32.
 */
#include "platform/Win32Library.h"

HINSTANCE LoadLibraryFile(const char* path) {
    return ::LoadLibraryExA(path, nullptr,
                            LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}
