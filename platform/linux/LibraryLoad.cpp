#include "platform/detail/LibraryLoad.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {

thread_local DWORD t_LastError = 0;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why the open regular `file` could not be loaded through its path: the
// errno of reaching the path or of reading the file if either fails,
// otherwise ENOEXEC.
DWORD LoadFailureCode(const LibraryFile& file) {
    struct stat status;
    if (stat(file.Path(), &status) != 0)
        return static_cast<DWORD>(errno);
    unsigned char firstByte = 0;
    if (pread(file.Descriptor(), &firstByte, 1, 0) < 0)
        return static_cast<DWORD>(errno);
    return ENOEXEC;
}

// The device and inode of the file whose mapping holds `address`, from
// /proc/self/maps. 1 when found, 0 when no mapping holds it, -1 when the
// table cannot be read (no /proc).
int MappedFile(std::uintptr_t address, unsigned int& deviceMajor, unsigned int& deviceMinor,
               std::uintmax_t& inode) {
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr)
        return -1;
    int found = 0;
    char* line = nullptr;
    std::size_t capacity = 0;
    while (found == 0 && getline(&line, &capacity, maps) > 0) {
        std::uintptr_t start = 0, end = 0;
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %x:%x %ju", &start, &end,
                        &deviceMajor, &deviceMinor, &inode) == 5 &&
            address >= start && address < end)
            found = 1;
    }
    std::free(line);
    std::fclose(maps);
    return found;
}

// True when `library` is the file open as `checked`: the mapping that holds
// its dynamic section names that file's device and inode in /proc/self/maps.
// Without /proc the file at the name the loader opened must be it.
bool IsLoadedFrom(HINSTANCE library, const struct stat& checked) {
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_ld == nullptr)
        return false;
    unsigned int deviceMajor = 0, deviceMinor = 0;
    std::uintmax_t inode = 0;
    switch (
        MappedFile(reinterpret_cast<std::uintptr_t>(map->l_ld), deviceMajor, deviceMinor, inode)) {
    case 1:
        return deviceMajor == major(checked.st_dev) && deviceMinor == minor(checked.st_dev) &&
               inode == static_cast<std::uintmax_t>(checked.st_ino);
    case 0:
        return false;
    default: {
        struct stat loaded;
        return map->l_name != nullptr && stat(map->l_name, &loaded) == 0 &&
               SameFile(loaded, checked);
    }
    }
}

} // namespace

HINSTANCE LoadLibraryFile(const LibraryFile& file) {
    if (file.Descriptor() < 0) {
        t_LastError = static_cast<DWORD>(file.OpenError());
        return nullptr;
    }
    // Anything but a regular file could block the loader (a FIFO) or is
    // not a library at all.
    if (!file.IsRegular()) {
        t_LastError = file.IsFolder() ? EISDIR : ENOEXEC;
        return nullptr;
    }
    // The library is loaded by its own path, the name a host's own dlopen
    // of it would use. Only when the path still names the file that was
    // checked is it loaded, and the loaded library is kept only when it is
    // that file: one put in its place meanwhile is released again.
    struct stat checked, atPath;
    if (fstat(file.Descriptor(), &checked) != 0) {
        t_LastError = static_cast<DWORD>(errno);
        return nullptr;
    }
    if (stat(file.Path(), &atPath) != 0 || !SameFile(atPath, checked)) {
        t_LastError = ENOEXEC;
        return nullptr;
    }
    HINSTANCE library = dlopen(file.Path(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        dlerror(); // the failure is reported here; leave no message for the host's dlerror()
        t_LastError = LoadFailureCode(file);
        return nullptr;
    }
    if (!IsLoadedFrom(library, checked)) {
        dlclose(library);
        t_LastError = ENOEXEC;
        return nullptr;
    }
    return library;
}

BOOL FreeLibrary(HINSTANCE library) {
    return dlclose(library) == 0;
}

DWORD GetLastError() {
    return t_LastError;
}
