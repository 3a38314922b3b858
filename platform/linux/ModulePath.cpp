/*
 * Asks the dynamic loader for a module's file path and builds paths in the same folder; an empty
 * string means failure.
 */
#include "platform/detail/ModulePath.h"

#include <dlfcn.h>

std::string ModuleFilePath(HINSTANCE module) {
    Dl_info info;
    // dladdr accepts addresses inside a module too; only its base counts as a handle.
    if (module == nullptr || dladdr(module, &info) == 0 || info.dli_fbase != module ||
        info.dli_fname == nullptr)
        return std::string();
    return info.dli_fname;
}

std::string PathBeside(const std::string& path, const char* fileName) {
    const std::size_t lastSeparator = path.rfind('/');
    if (lastSeparator == std::string::npos)
        return std::string();
    return path.substr(0, lastSeparator + 1) + fileName;
}
