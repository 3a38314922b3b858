#include "platform/detail/LibraryLoad.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

thread_local DWORD t_LastError = 0;

// How often a load is tried again through a new descriptor when dlopen
// answers with another library (see LoadLibraryFile).
const int kLoadAttempts = 8;

std::string DescriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Why the open regular `file` could not be loaded through `path`: the errno
// of reaching it through that path or of reading it if either fails,
// otherwise ENOEXEC.
DWORD LoadFailureCode(const LibraryFile& file, const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return static_cast<DWORD>(errno);
    unsigned char firstByte = 0;
    if (pread(file.Descriptor(), &firstByte, 1, 0) < 0)
        return static_cast<DWORD>(errno);
    return ENOEXEC;
}

// True when `library` was mapped from the same file as `fd`: the mapping
// that holds its dynamic section names that file's device and inode in
// /proc/self/maps.
bool IsLoadedFrom(HINSTANCE library, int fd) {
    struct stat status;
    link_map* map = nullptr;
    if (fstat(fd, &status) != 0 || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
        map->l_ld == nullptr)
        return false;
    const auto address = reinterpret_cast<std::uintptr_t>(map->l_ld);
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr)
        return false;
    bool same = false;
    char* line = nullptr;
    std::size_t capacity = 0;
    while (getline(&line, &capacity, maps) > 0) {
        std::uintptr_t start = 0, end = 0;
        unsigned int deviceMajor = 0, deviceMinor = 0;
        std::uintmax_t inode = 0;
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %x:%x %ju", &start, &end,
                        &deviceMajor, &deviceMinor, &inode) != 5)
            continue;
        if (address >= start && address < end) {
            same = deviceMajor == major(status.st_dev) && deviceMinor == minor(status.st_dev) &&
                   inode == static_cast<std::uintmax_t>(status.st_ino);
            break;
        }
    }
    std::free(line);
    std::fclose(maps);
    return same;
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
    // dlopen knows a loaded library by each name it was opened under. A
    // /proc/self/fd name left by an earlier load whose descriptor has since
    // been closed and reused would give that library back: such an answer is
    // released and the load tried again under the name of a new descriptor.
    std::vector<int> spares;
    int fd = file.Descriptor();
    HINSTANCE library = nullptr;
    t_LastError = ENOEXEC;
    for (int attempt = 0; attempt < kLoadAttempts && fd >= 0; ++attempt) {
        const std::string path = DescriptorPath(fd);
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            dlerror(); // the failure is reported here; leave no message for the host's dlerror()
            t_LastError = LoadFailureCode(file, path);
            break;
        }
        if (IsLoadedFrom(library, file.Descriptor()))
            break;
        dlclose(library);
        library = nullptr;
        fd = fcntl(file.Descriptor(), F_DUPFD_CLOEXEC, 0);
        if (fd >= 0)
            spares.push_back(fd);
    }
    for (const int spare : spares)
        close(spare);
    return library;
}

BOOL FreeLibrary(HINSTANCE library) {
    return dlclose(library) == 0;
}

DWORD GetLastError() {
    return t_LastError;
}
