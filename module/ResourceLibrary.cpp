#include "module/detail/ResourceLibrary.h"

#include "module/detail/ProductVersion.h"
#include "platform/detail/FileSearch.h"
#include "platform/detail/LibraryFile.h"
#include "platform/detail/LibraryLoad.h"
#include "platform/detail/MessageBox.h"
#include "platform/detail/ModulePath.h"

#include <string>

namespace {

const char kSharedResourceLibrary[] = "SharedUiText.dll";
const char kMessageStart[] = "Error loading resource DLL! (";
const char kUntranslated[] = ".\nUntranslated resources will be used.";

// The loaded SharedUiText.dll; set at most once per load of this library and
// never released by it.
HINSTANCE s_hSharedResourceDll = nullptr;

void ShowIncompatibleVersion(const char* name) {
    MessageBoxA(
        (kMessageStart + std::string(name) + ")  Incompatible version" + kUntranslated).c_str());
}

void ShowLoadError(const char* name, DWORD code) {
    MessageBoxA((kMessageStart + std::string(name) + ")  Error Code " + std::to_string(code) +
                 kUntranslated)
                    .c_str());
}

// The translated library `fileName` beside `ownPath`, loaded when it exists
// and carries the same product version; null otherwise. Its version is read
// from one open file, and the library loaded is checked to be that file.
HINSTANCE LoadMatchingLibrary(const std::string& ownPath, const char* fileName) {
    const std::string candidate = PathBeside(ownPath, fileName);
    if (candidate.empty())
        return nullptr;
    const HANDLE search = FindFirstFileA(candidate.c_str());
    if (search == INVALID_HANDLE_VALUE)
        return nullptr;
    const LibraryFile file(candidate.c_str());
    HINSTANCE library = nullptr;
    if (!HasSameProductVersion(ownPath.c_str(), file)) {
        ShowIncompatibleVersion(fileName);
    } else {
        library = LoadLibraryFile(file);
        const DWORD code = GetLastError();
        if (library == nullptr)
            ShowLoadError(fileName, code);
    }
    FindClose(search);
    return library;
}

// Loads SharedUiText.dll beside `ownPath` into s_hSharedResourceDll when it
// exists; no version check, but the same loading as the translated library:
// a file that is not a regular file is refused with its error code, never
// opened so that it could block.
void LoadSharedLibrary(const std::string& ownPath) {
    const std::string candidate = PathBeside(ownPath, kSharedResourceLibrary);
    if (candidate.empty())
        return;
    const HANDLE search = FindFirstFileA(candidate.c_str());
    if (search == INVALID_HANDLE_VALUE)
        return;
    FindClose(search);
    const LibraryFile file(candidate.c_str());
    s_hSharedResourceDll = LoadLibraryFile(file);
    const DWORD code = GetLastError();
    if (s_hSharedResourceDll == nullptr)
        ShowLoadError(kSharedResourceLibrary, code);
}

} // namespace

HINSTANCE LoadResourceLibrary(HINSTANCE module, const char* fileName) {
    const std::string ownPath = ModuleFilePath(module);
    if (ownPath.empty())
        return nullptr;
    const HINSTANCE library = LoadMatchingLibrary(ownPath, fileName);
    // The shared library is dealt with whatever became of the first one.
    if (s_hSharedResourceDll == nullptr)
        LoadSharedLibrary(ownPath);
    return library;
}
