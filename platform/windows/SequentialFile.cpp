// Reading a file on Windows: ReadFile at an offset, on a handle that lets
// the file's writer go on writing, cutting and renaming it.
#include "platform/detail/SequentialFile.h"

#include "platform/windows/FileErrors.h"
#include "platform/windows/WindowsApi.h"

#include <cerrno>
#include <filesystem>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& path, std::error_code error) {
    throw std::filesystem::filesystem_error(what, path, error);
}

} // namespace

SequentialFile::SequentialFile(const std::string& path) : m_Path(path) {
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Read at once, since the attribute query that follows may replace the thread's last
        // error.
        const DWORD error = ::GetLastError();
        // A folder opens only with backup semantics; say what it is.
        const DWORD attributes = ::GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            Fail("is a folder", path, std::error_code(EISDIR, std::generic_category()));
        Fail("cannot open the file", path, FileErrorCode(error));
    }
    LARGE_INTEGER length;
    // Pipes and consoles open as well, but cannot be read at an offset. The destructor does not
    // run for a constructor that throws, so the handle is closed here.
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileSizeEx(file, &length)) {
        ::CloseHandle(file);
        Fail("not a regular file", path, std::error_code(EINVAL, std::generic_category()));
    }
    m_File = file;
}

// Asked of Windows at each call, because a writer may have lengthened or cut the file since the
// last one.
std::uint64_t SequentialFile::Size() {
    LARGE_INTEGER length;
    if (!::GetFileSizeEx(m_File, &length))
        Fail("cannot read the size of the file", m_Path, FileErrorCode(::GetLastError()));
    return static_cast<std::uint64_t>(length.QuadPart);
}

SequentialFile::~SequentialFile() {
    ::CloseHandle(m_File);
}

// Reads on until `bytes` have arrived or the file ends, so a smaller result means the end was met.
// A failure throws, even after a part was read.
std::size_t SequentialFile::ReadAt(std::uint64_t offset, char* into, std::size_t bytes) {
    std::size_t done = 0;
    while (done < bytes) {
        const std::uint64_t at = offset + done;
        // The offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
        OVERLAPPED where = {};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        const std::size_t left = bytes - done;
        // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB; a request for 2.5 GiB
        // takes at least three calls.
        const DWORD ask = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!::ReadFile(m_File, into + done, ask, &got, &where)) {
            const DWORD error = ::GetLastError();
            // With an explicit offset, a read that starts at or past the end fails with this error
            // instead of giving zero bytes.
            if (error == ERROR_HANDLE_EOF)
                break;
            Fail("cannot read the file", m_Path, FileErrorCode(error));
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}
