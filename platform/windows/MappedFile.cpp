// The journal's file on Windows: a file mapping (CreateFileMapping and
// MapViewOfFile), whose pages are the system cache's, so that what is written
// into them outlives the process. Errors are given as errno values where
// Windows has one that means the same, as the Linux form gives them.
#include "platform/detail/MappedFile.h"

#include "platform/windows/WindowsApi.h"

#include <cerrno>
#include <filesystem>

// <windows.h> names the creation disposition CREATE_NEW as a macro, which
// would rewrite MappedFile::Access::CREATE_NEW.
namespace {
const DWORD kCreateNewFile = CREATE_NEW;
} // namespace
#undef CREATE_NEW

namespace {

std::error_code ErrorCode(DWORD error) {
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return std::error_code(EEXIST, std::generic_category());
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return std::error_code(ENOENT, std::generic_category());
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return std::error_code(EACCES, std::generic_category());
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return std::error_code(ENOSPC, std::generic_category());
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return std::error_code(ENOMEM, std::generic_category());
    default:
        return std::error_code(static_cast<int>(error), std::system_category());
    }
}

std::error_code LastError() {
    return ErrorCode(::GetLastError());
}

[[noreturn]] void Fail(const char* what, const std::string& path, std::error_code error) {
    throw std::filesystem::filesystem_error(what, path, error);
}

bool SetFileSize(HANDLE file, std::size_t size) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

std::size_t PageSize() {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

// A view of the first `size` bytes of `file`, or null with the error set.
char* MapView(HANDLE file, std::size_t size, bool writable) {
    const ULONGLONG length = size;
    const HANDLE mapping =
        ::CreateFileMappingA(file, nullptr, writable ? PAGE_READWRITE : PAGE_READONLY,
                             static_cast<DWORD>(length >> 32), static_cast<DWORD>(length), nullptr);
    if (mapping == nullptr)
        return nullptr;
    void* view = ::MapViewOfFile(mapping, writable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, size);
    const DWORD error = ::GetLastError();
    // The view keeps the mapping alive.
    ::CloseHandle(mapping);
    ::SetLastError(error);
    return static_cast<char*>(view);
}

} // namespace

MappedFile::MappedFile(const std::string& path, Access access, std::size_t size) {
    m_Writable = access == Access::CREATE_NEW;
    // Readers may open the journal while it is written, and it may be read
    // while another process still writes it.
    const HANDLE file =
        m_Writable ? ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                   nullptr, kCreateNewFile, FILE_ATTRIBUTE_NORMAL, nullptr)
                   : ::CreateFileA(path.c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        Fail(m_Writable ? "cannot create the journal" : "cannot open the journal", path,
             LastError());
    const auto fail = [&](const char* what) {
        const std::error_code error = LastError();
        ::CloseHandle(file);
        if (m_Writable)
            ::DeleteFileA(path.c_str());
        Fail(what, path, error);
    };
    if (m_Writable) {
        // The blocks first: a full disk fails here, cleanly.
        if (size != 0 && !SetFileSize(file, size))
            fail("cannot reserve room for the journal");
        m_Size = size;
    } else {
        LARGE_INTEGER length;
        if (!::GetFileSizeEx(file, &length))
            fail("cannot read the size of the journal");
        m_Size = static_cast<std::size_t>(length.QuadPart);
    }
    // An empty file cannot be mapped; it gets a page of zeros, so that Data()
    // is never null.
    m_Mapped = m_Size != 0 ? m_Size : PageSize();
    m_Data = m_Size != 0 ? MapView(file, m_Size, m_Writable)
                         : static_cast<char*>(::VirtualAlloc(
                               nullptr, m_Mapped, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (m_Data == nullptr)
        fail("cannot map the journal");
    m_File = file;
}

MappedFile::~MappedFile() {
    Close(m_Size);
}

namespace {

// Releases what MappedFile holds at `data`: a view of the file, or the page
// of an empty one.
bool ReleaseView(char* data, std::size_t fileSize) {
    if (data == nullptr)
        return true;
    return fileSize != 0 ? ::UnmapViewOfFile(data) != 0 : ::VirtualFree(data, 0, MEM_RELEASE) != 0;
}

} // namespace

std::error_code MappedFile::Grow(std::size_t size) noexcept {
    if (m_File == nullptr)
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (size <= m_Size)
        return {};
    // The blocks first: a full disk fails here, cleanly, and nothing changes.
    if (!SetFileSize(m_File, size))
        return LastError();
    // A mapping cannot grow: a new view of the longer file takes the old one's
    // place. Both show the same pages of the system cache, so nothing written
    // is lost in between.
    char* data = MapView(m_File, size, m_Writable);
    if (data == nullptr)
        return LastError(); // the file is longer now; the zeros past m_Size stay unused
    ReleaseView(m_Data, m_Size);
    m_Data = data;
    m_Size = m_Mapped = size;
    return {};
}

std::error_code MappedFile::Sync() noexcept {
    if (m_File == nullptr)
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (m_Size != 0 && !::FlushViewOfFile(m_Data, m_Size))
        return LastError();
    if (m_Writable && !::FlushFileBuffers(m_File))
        return LastError();
    return {};
}

std::error_code MappedFile::Close(std::size_t size) noexcept {
    if (m_File == nullptr)
        return {};
    std::error_code result;
    if (!ReleaseView(m_Data, m_Size))
        result = LastError();
    m_Data = nullptr;
    if (m_Writable && size < m_Size && !SetFileSize(m_File, size) && !result)
        result = LastError();
    if (!::CloseHandle(m_File) && !result)
        result = LastError();
    m_File = nullptr;
    m_Size = m_Mapped = 0;
    return result;
}
