#include "module/ProductVersion.h"

#include "platform/ElfVersionNote.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

bool GetProductVersion(const char* path, DWORD& versionLS, DWORD& versionMS) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool found = false;
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        static_cast<std::uintmax_t>(status.st_size) <= SIZE_MAX) {
        // The file is mapped read-only as data: it is never loaded or run.
        const std::size_t size = static_cast<std::size_t>(status.st_size);
        void* bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (bytes != MAP_FAILED) {
            found = ReadElfVersionNote(static_cast<const unsigned char*>(bytes), size, versionLS,
                                       versionMS);
            munmap(bytes, size);
        }
    }
    close(fd);
    return found;
}
