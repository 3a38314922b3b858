/*
 * Forwards to the Windows search and drops the found entry's data, keeping the handle.
 */
#include "platform/detail/FileSearch.h"

HANDLE FindFirstFileA(const char* path) {
    WIN32_FIND_DATAA found;
    return ::FindFirstFileA(path, &found);
}
