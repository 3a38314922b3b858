// The journal's file on Windows: a file mapping (CreateFileMapping and
// MapViewOfFile), whose pages are the system cache's, so that what is written
// into them outlives the process. Errors are given as errno values where
// Windows has one that means the same, as the Linux form gives them.
#include "platform/detail/MappedFile.h"

#include "platform/windows/FileErrors.h"
#include "platform/windows/WindowsApi.h"

#include <cerrno>
#include <filesystem>

namespace {

std::error_code LastError() {
    return FileErrorCode(::GetLastError());
}

[[noreturn]] void Fail(const char* what, const std::string& path, std::error_code error) {
    throw std::filesystem::filesystem_error(what, path, error);
}

bool SetFileSize(HANDLE file, std::size_t size) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

// A writable view of the first `size` bytes of `file`, or null with the
// error set.
char* MapView(HANDLE file, std::size_t size) {
    const ULONGLONG length = size;
    const HANDLE mapping =
        ::CreateFileMappingA(file, nullptr, PAGE_READWRITE, static_cast<DWORD>(length >> 32),
                             static_cast<DWORD>(length), nullptr);
    if (mapping == nullptr)
        return nullptr;
    void* view = ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size);
    const DWORD error = ::GetLastError();
    // The view keeps the mapping alive.
    ::CloseHandle(mapping);
    ::SetLastError(error);
    return static_cast<char*>(view);
}

} // namespace

MappedFile::MappedFile(const std::string& path, const char* header, std::size_t headerSize,
                       std::size_t size) {
    // The file is made under a temporary name beside the path and renamed
    // to it once its header is in: a rename that does not replace fails
    // when the path exists. Readers may open the journal while it is
    // written; the rename needs the handle to share deletion.
    const std::string temporary = path + ".tmp-" + std::to_string(::GetCurrentProcessId());
    const HANDLE file = ::CreateFileA(temporary.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        Fail("cannot create the journal", path, LastError());
    const auto fail = [&](const char* what, std::error_code error) {
        if (m_Data != nullptr)
            ::UnmapViewOfFile(m_Data);
        ::CloseHandle(file);
        ::DeleteFileA(temporary.c_str());
        Fail(what, path, error);
    };
    // The blocks first: a full disk fails here, cleanly.
    if (!SetFileSize(file, size))
        fail("cannot reserve room for the journal", LastError());
    m_Size = size;
    DWORD wrote = 0;
    LARGE_INTEGER start;
    start.QuadPart = 0;
    if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) ||
        !::WriteFile(file, header, static_cast<DWORD>(headerSize), &wrote, nullptr) ||
        wrote != headerSize)
        fail("cannot write the journal", LastError());
    m_Data = MapView(file, m_Size);
    if (m_Data == nullptr)
        fail("cannot map the journal", LastError());
    if (!::MoveFileExA(temporary.c_str(), path.c_str(), 0))
        fail("cannot create the journal", LastError());
    m_File = file;
}

MappedFile::~MappedFile() {
    Close(m_Size);
}

std::error_code MappedFile::Grow(std::size_t needed, std::size_t wanted) noexcept {
    if (m_File == nullptr)
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (needed <= m_Size)
        return {};
    // The blocks first: a full disk fails here, cleanly, and nothing changes.
    // A large step that does not fit may still leave room for what is needed.
    std::size_t size = wanted < needed ? needed : wanted;
    if (!SetFileSize(m_File, size)) {
        size = needed;
        if (!SetFileSize(m_File, size))
            return LastError();
    }
    // A mapping cannot grow: a new view of the longer file takes the old one's
    // place. Both show the same pages of the system cache, so nothing written
    // is lost in between.
    char* data = MapView(m_File, size);
    if (data == nullptr)
        return LastError(); // the file is longer now; the zeros past m_Size stay unused
    ::UnmapViewOfFile(m_Data);
    m_Data = data;
    m_Size = size;
    return {};
}

// The system cache brings the pages in as they are written.
void MappedFile::Populate(std::size_t, std::size_t) noexcept {}

// A file that has a mapped view cannot be cut below it on Windows.
bool MappedFile::WasCut() const noexcept {
    return false;
}

std::error_code MappedFile::Sync() noexcept {
    if (m_File == nullptr)
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (!::FlushViewOfFile(m_Data, m_Size))
        return LastError();
    if (!::FlushFileBuffers(m_File))
        return LastError();
    return {};
}

std::error_code MappedFile::Close(std::size_t size) noexcept {
    if (m_File == nullptr)
        return {};
    std::error_code result;
    if (m_Data != nullptr && !::UnmapViewOfFile(m_Data))
        result = LastError();
    m_Data = nullptr;
    if (size < m_Size && !SetFileSize(m_File, size) && !result)
        result = LastError();
    if (!::CloseHandle(m_File) && !result)
        result = LastError();
    m_File = nullptr;
    m_Size = 0;
    return result;
}
