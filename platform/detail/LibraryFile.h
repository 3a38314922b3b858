// A library file held open from its check to its load.
//
// The loader reads a library's version through one open descriptor, so that
// a file cut short while it is read reads as short, never through a mapping
// that faults. On Linux it then loads the file's path and keeps the library
// only when what was loaded is the open file (its device and inode): a file
// put in its place is never kept.
//
// On Windows the file is held open with sharing for reading only: while it
// is held, nobody can write, rename or delete it, so its path names the file
// that was opened, and the version resource and the loader read it by path.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#include <string>

class LibraryFile {
public:
    // Opens `path` for reading, sharing it for reading only.
    explicit LibraryFile(const char* path);
    ~LibraryFile();
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;

    const char* Path() const { return m_Path.c_str(); }
    // The Windows error code of opening or examining the file; 0 when it is
    // open.
    unsigned long OpenError() const { return m_OpenError; }
    // True for an open file on a disk that is not a folder; only such a file
    // is read or loaded.
    bool IsRegular() const { return m_IsRegular; }

private:
    void* m_Handle;
    std::string m_Path;
    unsigned long m_OpenError = 0;
    bool m_IsRegular = false;
};
#else
#include <string>

class LibraryFile {
public:
    // Opens `path` for reading without waiting: a FIFO or a device is opened
    // at once, and only a regular file is ever read.
    explicit LibraryFile(const char* path);
    ~LibraryFile();
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;

    const char* Path() const { return m_Path.c_str(); }
    // The open descriptor, or -1 when the file could not be opened.
    int Descriptor() const { return m_Fd; }
    // The errno of opening or examining the file; 0 when it is open.
    int OpenError() const { return m_OpenError; }
    // True for an open regular file; only such a file is read or loaded.
    bool IsRegular() const { return m_IsRegular; }
    bool IsFolder() const { return m_IsFolder; }
    // The size the file had when it was opened.
    std::uint64_t Size() const { return m_Size; }
    // Reads exactly `length` bytes at `offset`; false when the file is not a
    // regular file or does not hold them (any more).
    bool Read(std::uint64_t offset, std::size_t length, unsigned char* out) const;

private:
    std::string m_Path;
    int m_Fd = -1;
    int m_OpenError = 0;
    bool m_IsRegular = false;
    bool m_IsFolder = false;
    std::uint64_t m_Size = 0;
};
#endif
