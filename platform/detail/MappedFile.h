// MappedFile: the journal's file, written through a shared memory mapping
// (not installed).
//
// What the process writes into Data() is in the kernel's page cache the
// moment it is written, so it survives the process being killed; Sync()
// puts it on stable storage. The file grows in place: Grow() reserves the
// disk blocks first, so that a full disk or a file-size limit shows up as an
// error here and never as a fault or a signal on a later write into the
// mapping. The page cache is asked to hold the file in large folios (2 MiB)
// where the file system offers them, so that bringing the records' pages in
// costs one allocation and one zeroing per folio instead of per 4 KiB page.
//
// Another process may cut the file while it is mapped (a copy-and-truncate
// log rotation, a tool writing its output over it). The writes that then fall
// past the file's new end go to memory of the process's own instead of
// faulting, and WasCut() says so from then on.
//
// This is the one place where the journal's writer meets the operating
// system's file and mapping calls: linux/MappedFile.cpp on Linux,
// windows/MappedFile.cpp (CreateFileMapping and MapViewOfFile) on Windows.
// Readers never map the file: they read it (SequentialFile.h).
#pragma once

#include <cstddef>
#include <string>
#include <system_error>

// Cache-line aligned: it is read on every record, and the journals of other
// threads are often allocated right beside it.
class alignas(64) MappedFile {
public:
    // Creates `path`, which must not exist (EEXIST otherwise), holding the
    // `headerSize` bytes at `header` followed by zeros up to `size` bytes,
    // mapped for writing. The path appears only once the header is in the
    // file: the file is made under a temporary name in the same folder and
    // then linked to the path. While the object lives, the process holds an
    // exclusive advisory lock (flock) on the file, which a reader can test
    // to tell whether the journal's writer is still there.
    // Throws std::filesystem::filesystem_error naming the path and the errno;
    // then no file is left.
    MappedFile(const std::string& path, const char* header, std::size_t headerSize,
               std::size_t size);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    char* Data() { return m_Data; }
    std::size_t Size() const { return m_Size; }

    // Makes the file and its mapping `wanted` bytes long, or as long as the
    // process's file-size limit allows if that is at least `needed` (zeros
    // added at the end, none of them touched); EFBIG when the limit is below
    // `needed`, without asking the system, so that no signal is raised. The
    // contents may move in memory. On failure nothing changes.
    std::error_code Grow(std::size_t needed, std::size_t wanted) noexcept;
    // Makes the pages of [offset, offset + bytes) present and writable now,
    // so that the writes that fill them take no page faults one by one.
    // Advice only.
    void Populate(std::size_t offset, std::size_t bytes) noexcept;
    // Whether another process cut the file below the mapping's end.
    bool WasCut() const noexcept;
    // Everything written so far on stable storage.
    std::error_code Sync() noexcept;
    // Cuts the file to its first `size` bytes (not when it was cut by another
    // process: it is left as that one left it), unmaps and closes it. Later
    // calls do nothing.
    std::error_code Close(std::size_t size) noexcept;

private:
#if defined(_WIN32)
    void* m_File = nullptr; // the file's handle; null once closed
#else
    int m_Fd = -1;
    int m_Guard = -1;           // the mapping's slot among the guarded ones, -1 for none
    std::size_t m_Reserved = 0; // bytes of address space the mapping grows into, 0 for none
#endif
    char* m_Data = nullptr;
    std::size_t m_Size = 0;
};
