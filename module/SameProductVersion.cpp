// The platform-neutral part of reading product versions: the comparison and
// the form that takes a path.
#include "module/detail/ProductVersion.h"

bool HasSameProductVersion(const char* pathA, const LibraryFile& fileB) {
    DWORD lsA = 0, msA = 0, lsB = 0, msB = 0;
    if (!GetProductVersion(pathA, lsA, msA))
        return false;
    if (!GetProductVersion(fileB, lsB, msB))
        return false;
    return msA == msB && lsA == lsB;
}

bool GetProductVersion(const char* path, DWORD& versionLS, DWORD& versionMS) {
    return GetProductVersion(LibraryFile(path), versionLS, versionMS);
}
