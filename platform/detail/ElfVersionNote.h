// The product version that an ELF file carries in its RunJournal note.
//
// The note has the owner "RunJournal" (with its NUL, 11 bytes), type 1 and a
// descriptor of two 32-bit words in the file's byte order: the most
// significant word of the product version, then the least significant one.
// It is found by scanning the SHT_NOTE sections, or the PT_NOTE segments of a
// file without a section table. 32- and 64-bit files of either byte order are
// read; the bytes are only read, never loaded or run.
#pragma once

#include "platform/detail/ApiTypes.h"

#include <cstddef>
#include <cstdint>

// Where the reader gets a file's bytes from.
class ElfByteSource {
public:
    virtual ~ElfByteSource() = default;
    // The number of bytes the file has.
    virtual std::uint64_t Size() const = 0;
    // Copies the `length` bytes at `offset`, which lie within Size(), to
    // `out`; false when they cannot be read (the file may have shrunk).
    virtual bool Read(std::uint64_t offset, std::size_t length, unsigned char* out) const = 0;
};

// Reads the version note from `source`, which may hold any bytes at all.
// False, leaving both outputs untouched, when there is no such note, when any
// header, table, offset or size on the way to it does not fit in the file,
// when the bytes cannot be read, or when the note areas that the headers list
// add up to more bytes than the file has (areas listed many times over).
//
// The work is linear in the file's size: each byte of the header table and of
// each note area is read about once, through a small window, and the areas
// read hold at most as many bytes as the file. `bytesRead`, when given,
// receives the number of bytes read from the source.
bool ReadElfVersionNote(const ElfByteSource& source, DWORD& versionLS, DWORD& versionMS,
                        std::uint64_t* bytesRead = nullptr);
// The same on the `size` bytes at `data`.
bool ReadElfVersionNote(const unsigned char* data, std::size_t size, DWORD& versionLS,
                        DWORD& versionMS);
