/*
 * Loads a library by the path of an opened LibraryFile and reports a refusal through SetLastError.
 */
#include "platform/detail/LibraryLoad.h"

HINSTANCE LoadLibraryFile(const LibraryFile& file) {
    if (file.OpenError() != 0) {
        ::SetLastError(file.OpenError());
        return nullptr;
    }
    if (!file.IsRegular()) {
        ::SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    // The handle in file is still open here and keeps writers out during the load.
    return ::LoadLibraryExA(file.Path(), nullptr,
                            LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}
