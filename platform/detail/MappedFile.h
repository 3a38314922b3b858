// MappedFile: a file shared with the kernel through a memory mapping (not
// installed).
//
// What the process writes into Data() is in the kernel's page cache the
// moment it is written, so it survives the process being killed; Sync()
// puts it on stable storage. The file grows in place: Grow() reserves the
// disk blocks first, so that a full disk or a file-size limit shows up as an
// error here and never as a fault on a later write into the mapping.
//
// This is the one place where the journal meets the operating system's file
// and mapping calls: MappedFile.cpp on Linux, win32/MappedFileWindows.cpp
// (CreateFileMapping and MapViewOfFile) on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <system_error>

class MappedFile {
public:
    enum class Access { CREATE_NEW, READ_ONLY };

    // CREATE_NEW: creates `path`, which must not exist (EEXIST otherwise),
    // with `size` bytes of zeros, mapped for writing. READ_ONLY: maps the
    // whole of an existing file (`size` is ignored). Throws
    // std::filesystem::filesystem_error naming the path and the errno.
    MappedFile(const std::string& path, Access access, std::size_t size = 0);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    char* Data() { return m_Data; }
    const char* Data() const { return m_Data; }
    std::size_t Size() const { return m_Size; }

    // Makes the file and its mapping `size` bytes long (zeros added at the
    // end); the contents may move in memory. On failure nothing changes.
    std::error_code Grow(std::size_t size) noexcept;
    // Everything written so far on stable storage.
    std::error_code Sync() noexcept;
    // Cuts the file to its first `size` bytes, unmaps and closes it. Later
    // calls do nothing.
    std::error_code Close(std::size_t size) noexcept;

private:
#if defined(_WIN32)
    void* m_File = nullptr; // the file's handle; null once closed
    bool m_Writable = false;
#else
    int m_Fd = -1;
#endif
    char* m_Data = nullptr;
    std::size_t m_Size = 0;
    std::size_t m_Mapped = 0; // bytes mapped: Size(), or one page for an empty file
};
