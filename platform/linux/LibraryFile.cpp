/*
 * Opens a path once and keeps the descriptor, so that the type, the size and the bytes read belong
 * to one file even if the path is given to another meanwhile. A failed open or fstat leaves m_Fd
 * at -1 and the errno in m_OpenError.
 */
#include "platform/detail/LibraryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

LibraryFile::LibraryFile(const char* path) : m_Path(path) {
    // O_NONBLOCK keeps a FIFO without a writer from blocking here.
    m_Fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_Fd < 0) {
        m_OpenError = errno;
        return;
    }
    struct stat status;
    if (fstat(m_Fd, &status) != 0) {
        m_OpenError = errno;
        close(m_Fd);
        m_Fd = -1;
        return;
    }
    m_IsRegular = S_ISREG(status.st_mode);
    m_IsFolder = S_ISDIR(status.st_mode);
    if (m_IsRegular && status.st_size > 0)
        m_Size = static_cast<std::uint64_t>(status.st_size);
}

LibraryFile::~LibraryFile() {
    if (m_Fd >= 0)
        close(m_Fd);
}

bool LibraryFile::Read(std::uint64_t offset, std::size_t length, unsigned char* out) const {
    if (!m_IsRegular)
        return false;
    while (length > 0) {
        // A larger offset would turn negative in the cast to off_t.
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            return false;
        const ssize_t got = pread(m_Fd, out, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // an error, or the file ends early
        out += got;
        offset += static_cast<std::uint64_t>(got);
        length -= static_cast<std::size_t>(got);
    }
    return true;
}
