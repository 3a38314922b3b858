// The product version that an ELF file carries in its RunJournal note.
//
// The note has the owner "RunJournal" (with its NUL, 11 bytes), type 1 and a
// descriptor of two 32-bit words in the file's byte order: the most
// significant word of the product version, then the least significant one.
// It is found by scanning the SHT_NOTE sections, or the PT_NOTE segments of a
// file without a section table. 32- and 64-bit files of either byte order are
// read; the bytes are only read, never loaded or run.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

// Reads the version note from the `size` bytes at `data`, which may be any
// bytes at all. False, leaving both outputs untouched, when there is no such
// note or any header, table, offset or size on the way to it does not fit in
// the bytes given.
bool ReadElfVersionNote(const unsigned char* data, std::size_t size, DWORD& versionLS,
                        DWORD& versionMS);
