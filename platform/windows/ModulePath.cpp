/*
 * Finds the path of a loaded module and composes the path of a file in the same folder. Both
 * functions answer with an empty string when there is no usable path.
 */
#include "platform/detail/ModulePath.h"

#include "platform/windows/WindowsApi.h"

#include <cstdlib>

std::string ModuleFilePath(HINSTANCE module) {
    char path[MAX_PATH];
    // Windows fills the whole buffer with a truncated path: that is no path.
    const DWORD length = ::GetModuleFileNameA(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    return std::string(path, length);
}

std::string PathBeside(const std::string& path, const char* fileName) {
    char drive[_MAX_DRIVE];
    char directory[_MAX_DIR];
    _splitpath(path.c_str(), drive, directory, nullptr, nullptr);
    // A bare name such as `a.dll` has no directory part, so there is no folder to compose with.
    if (directory[0] == '\0')
        return std::string();
    std::string composed = std::string(drive) + directory + fileName;
    if (composed.size() >= MAX_PATH)
        return std::string();
    return composed;
}
