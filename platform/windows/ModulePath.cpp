#include "platform/detail/ModulePath.h"

#include <cstdio>
#include <cstdlib>

bool ComposePathBeside(const char* path, const char* fileName, char* out, std::size_t size) {
    char drive[_MAX_DRIVE];
    char directory[_MAX_DIR];
    _splitpath(path, drive, directory, nullptr, nullptr);
    if (directory[0] == '\0')
        return false;
    const int length = std::snprintf(out, size, "%s%s%s", drive, directory, fileName);
    return length >= 0 && static_cast<std::size_t>(length) < size;
}
