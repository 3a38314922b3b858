// A library file held open from its check to its load.
//
// The loader reads a library's version through one open descriptor and then
// loads that same open file, so that what was checked is what is loaded,
// whatever happens to the path in between: a file put in its place is not
// the one loaded, and one that is cut short is read as short, never through
// a mapping that faults.
#pragma once

#include <cstddef>
#include <cstdint>

class LibraryFile {
public:
    // Opens `path` for reading without waiting: a FIFO or a device is opened
    // at once, and only a regular file is ever read.
    explicit LibraryFile(const char* path);
    ~LibraryFile();
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;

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
    int m_Fd = -1;
    int m_OpenError = 0;
    bool m_IsRegular = false;
    bool m_IsFolder = false;
    std::uint64_t m_Size = 0;
};
