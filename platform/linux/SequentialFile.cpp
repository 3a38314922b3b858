/*
 * Reads a regular file through one descriptor that stays open from constructor to destructor.
 * ReadAt passes its offset to pread, so calls share no file position, and failures are thrown as
 * filesystem_error with the path and the errno.
 */
#include "platform/detail/SequentialFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(error, std::generic_category()));
}

} // namespace

SequentialFile::SequentialFile(const std::string& path) : m_Path(path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer forever.
    m_Fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_Fd < 0)
        Fail("cannot open the file", path, errno);
    struct stat st;
    if (fstat(m_Fd, &st) != 0) {
        // Saved first, as close may change errno. The destructor does not run when the constructor
        // throws, so the descriptor is closed by hand.
        const int error = errno;
        close(m_Fd);
        Fail("cannot read the size of the file", path, error);
    }
    if (!S_ISREG(st.st_mode)) {
        close(m_Fd);
        Fail(S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file", path,
             S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
}

// Asked anew on each call, so a file that has grown reports its current size.
std::uint64_t SequentialFile::Size() {
    struct stat st;
    if (fstat(m_Fd, &st) != 0)
        Fail("cannot read the size of the file", m_Path, errno);
    return static_cast<std::uint64_t>(st.st_size);
}

SequentialFile::~SequentialFile() {
    close(m_Fd);
}

std::size_t SequentialFile::ReadAt(std::uint64_t offset, char* into, std::size_t bytes) {
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t got =
            pread(m_Fd, into + done, bytes - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail("cannot read the file", m_Path, errno);
        }
        // End of file: the caller sees it as a count below bytes.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}
