// SequentialFile: a file read with explicit reads into the caller's memory
// (not installed).
//
// Readers of files that another process may be writing or cutting at that
// moment (a journal) read through it: a read past the file's current end
// gives fewer bytes, never a fault, as a mapping would. Only a regular file
// opens: a FIFO, a device or a folder is refused at once, without waiting
// for a writer. SequentialFile.cpp on Linux, win32/SequentialFileWindows.cpp
// on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class SequentialFile {
public:
    // Throws std::filesystem::filesystem_error naming the path and the
    // error: ENOENT and the like from opening, EISDIR for a folder, EINVAL
    // for anything else that is not a regular file.
    explicit SequentialFile(const std::string& path);
    ~SequentialFile();
    SequentialFile(const SequentialFile&) = delete;
    SequentialFile& operator=(const SequentialFile&) = delete;

    // Reads up to `bytes` at `offset` into `into`; fewer only at the file's
    // end as it is now, 0 past it. Throws std::filesystem::filesystem_error
    // on a read error.
    std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t bytes);
    // The file's size now (it may change at any moment).
    std::uint64_t Size();

private:
    std::string m_Path;
#if defined(_WIN32)
    void* m_File = nullptr;
#else
    int m_Fd = -1;
#endif
};
