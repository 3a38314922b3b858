#include "module/ProductVersion.h"

bool HasSameProductVersion(const char* pathA, const char* pathB) {
    DWORD lsA = 0, msA = 0, lsB = 0, msB = 0;
    if (!GetProductVersion(pathA, lsA, msA))
        return false;
    if (!GetProductVersion(pathB, lsB, msB))
        return false;
    return msA == msB && lsA == lsB;
}
