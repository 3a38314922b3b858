#include "platform/detail/ModulePath.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

DWORD GetModuleFileNameA(HINSTANCE module, char* path, DWORD size) {
    Dl_info info;
    if (module == nullptr || dladdr(module, &info) == 0 || info.dli_fbase != module ||
        info.dli_fname == nullptr)
        return 0;
    const std::size_t length = std::strlen(info.dli_fname);
    if (length >= size)
        return 0;
    std::memcpy(path, info.dli_fname, length + 1);
    return static_cast<DWORD>(length);
}

bool ComposePathBeside(const char* path, const char* fileName, char* out, std::size_t size) {
    const char* lastSeparator = std::strrchr(path, '/');
    if (lastSeparator == nullptr)
        return false;
    const int directoryLength = static_cast<int>(lastSeparator - path + 1);
    const int length = std::snprintf(out, size, "%.*s%s", directoryLength, path, fileName);
    return length >= 0 && static_cast<std::size_t>(length) < size;
}
