#include "platform/ElfVersionNote.h"

#include <elf.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const char kNoteOwner[] = "RunJournal"; // with its NUL: namesz 11
const std::uint64_t kNoteTypeProductVersion = 1;
const std::uint64_t kNoteDescSize = 8;
const std::uint64_t kNoteHeaderSize = 12; // namesz, descsz, type

// One field of a header: where it starts and how many bytes it has.
struct Field {
    std::size_t offset;
    std::size_t width;
};
#define RJ_FIELD(Struct, member)                                                                   \
    Field {                                                                                        \
        offsetof(Struct, member), sizeof(Struct::member)                                           \
    }

// Where the header names one table (sections or segments), and the fields of
// each of its entries that the scan reads.
struct TableLayout {
    Field tableOffset, entrySize, entryCount;
    std::size_t minimumEntrySize;
    Field type, offset, size, alignment;
    std::uint64_t noteType;
};

struct ElfLayout {
    std::size_t headerSize;
    TableLayout sections, segments;
};

const ElfLayout kElf32 = {
    sizeof(Elf32_Ehdr),
    {RJ_FIELD(Elf32_Ehdr, e_shoff), RJ_FIELD(Elf32_Ehdr, e_shentsize),
     RJ_FIELD(Elf32_Ehdr, e_shnum), sizeof(Elf32_Shdr), RJ_FIELD(Elf32_Shdr, sh_type),
     RJ_FIELD(Elf32_Shdr, sh_offset), RJ_FIELD(Elf32_Shdr, sh_size),
     RJ_FIELD(Elf32_Shdr, sh_addralign), SHT_NOTE},
    {RJ_FIELD(Elf32_Ehdr, e_phoff), RJ_FIELD(Elf32_Ehdr, e_phentsize),
     RJ_FIELD(Elf32_Ehdr, e_phnum), sizeof(Elf32_Phdr), RJ_FIELD(Elf32_Phdr, p_type),
     RJ_FIELD(Elf32_Phdr, p_offset), RJ_FIELD(Elf32_Phdr, p_filesz), RJ_FIELD(Elf32_Phdr, p_align),
     PT_NOTE},
};

const ElfLayout kElf64 = {
    sizeof(Elf64_Ehdr),
    {RJ_FIELD(Elf64_Ehdr, e_shoff), RJ_FIELD(Elf64_Ehdr, e_shentsize),
     RJ_FIELD(Elf64_Ehdr, e_shnum), sizeof(Elf64_Shdr), RJ_FIELD(Elf64_Shdr, sh_type),
     RJ_FIELD(Elf64_Shdr, sh_offset), RJ_FIELD(Elf64_Shdr, sh_size),
     RJ_FIELD(Elf64_Shdr, sh_addralign), SHT_NOTE},
    {RJ_FIELD(Elf64_Ehdr, e_phoff), RJ_FIELD(Elf64_Ehdr, e_phentsize),
     RJ_FIELD(Elf64_Ehdr, e_phnum), sizeof(Elf64_Phdr), RJ_FIELD(Elf64_Phdr, p_type),
     RJ_FIELD(Elf64_Phdr, p_offset), RJ_FIELD(Elf64_Phdr, p_filesz), RJ_FIELD(Elf64_Phdr, p_align),
     PT_NOTE},
};

#undef RJ_FIELD

// The file's bytes, read in the file's byte order. All arithmetic on offsets
// is 64-bit and checked before it adds, so no offset or size in the file can
// wrap around.
class ElfBytes {
public:
    ElfBytes(const unsigned char* data, std::uint64_t size, bool bigEndian)
        : m_Data(data), m_Size(size), m_BigEndian(bigEndian) {}

    // True when [offset, offset + length) lies inside the bytes.
    bool Holds(std::uint64_t offset, std::uint64_t length) const {
        return offset <= m_Size && length <= m_Size - offset;
    }

    // The unsigned number of `width` bytes at `offset`, which the caller has
    // checked with Holds().
    std::uint64_t Number(std::uint64_t offset, std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value = value << 8 | m_Data[offset + (m_BigEndian ? i : width - 1 - i)];
        return value;
    }

    // The field `field` of the header or entry that starts at `base`.
    std::uint64_t Get(std::uint64_t base, Field field) const {
        return Number(base + field.offset, field.width);
    }

    bool Equals(std::uint64_t offset, const void* bytes, std::size_t length) const {
        return std::memcmp(m_Data + offset, bytes, length) == 0;
    }

private:
    const unsigned char* m_Data;
    std::uint64_t m_Size;
    bool m_BigEndian;
};

enum class Scan { NOT_FOUND, FOUND, MALFORMED };

std::uint64_t PadTo(std::uint64_t length, std::uint64_t padding) {
    return (length + padding - 1) / padding *
           padding; // every length here is below 2^33: cannot wrap
}

// Scans the notes in [offset, offset + size). In an area aligned to 8 bytes
// each note and its descriptor start at multiples of 8 from the area's start,
// in all others at multiples of 4.
Scan ScanNotes(const ElfBytes& bytes, std::uint64_t offset, std::uint64_t size,
               std::uint64_t alignment, DWORD& versionLS, DWORD& versionMS) {
    if (!bytes.Holds(offset, size))
        return Scan::MALFORMED;
    const std::uint64_t padding = alignment == 8 ? 8 : 4;
    std::uint64_t pos = 0; // of the note, from the area's start; never beyond size
    while (size - pos >= kNoteHeaderSize) {
        const std::uint64_t nameSize = bytes.Number(offset + pos, 4);
        const std::uint64_t descSize = bytes.Number(offset + pos + 4, 4);
        const std::uint64_t type = bytes.Number(offset + pos + 8, 4);
        // The name follows the header; the descriptor follows the name.
        const std::uint64_t descStart = PadTo(kNoteHeaderSize + nameSize, padding);
        if (descStart > size - pos)
            return Scan::MALFORMED;
        const std::uint64_t descPos = pos + descStart;
        if (descSize > size - descPos)
            return Scan::MALFORMED;
        if (nameSize == sizeof kNoteOwner && type == kNoteTypeProductVersion &&
            bytes.Equals(offset + pos + kNoteHeaderSize, kNoteOwner, sizeof kNoteOwner)) {
            if (descSize != kNoteDescSize)
                return Scan::MALFORMED;
            versionMS = static_cast<DWORD>(bytes.Number(offset + descPos, 4));
            versionLS = static_cast<DWORD>(bytes.Number(offset + descPos + 4, 4));
            return Scan::FOUND;
        }
        // The last note of an area may end without its padding.
        pos = descPos + std::min(PadTo(descSize, padding), size - descPos);
    }
    return Scan::NOT_FOUND;
}

// Scans the note areas that one header table lists.
Scan ScanTable(const ElfBytes& bytes, const TableLayout& table, DWORD& versionLS,
               DWORD& versionMS) {
    const std::uint64_t tableOffset = bytes.Get(0, table.tableOffset);
    const std::uint64_t entrySize = bytes.Get(0, table.entrySize);
    const std::uint64_t entryCount = bytes.Get(0, table.entryCount);
    // Both are 16-bit fields: their product cannot wrap.
    if (entrySize < table.minimumEntrySize || !bytes.Holds(tableOffset, entrySize * entryCount))
        return Scan::MALFORMED;
    for (std::uint64_t i = 0; i < entryCount; ++i) {
        const std::uint64_t entry = tableOffset + i * entrySize;
        if (bytes.Get(entry, table.type) != table.noteType)
            continue;
        const Scan scan =
            ScanNotes(bytes, bytes.Get(entry, table.offset), bytes.Get(entry, table.size),
                      bytes.Get(entry, table.alignment), versionLS, versionMS);
        if (scan != Scan::NOT_FOUND)
            return scan;
    }
    return Scan::NOT_FOUND;
}

} // namespace

bool ReadElfVersionNote(const unsigned char* data, std::size_t size, DWORD& versionLS,
                        DWORD& versionMS) {
    if (data == nullptr || size < EI_NIDENT || std::memcmp(data, ELFMAG, SELFMAG) != 0)
        return false;
    const unsigned char elfClass = data[EI_CLASS];
    const unsigned char byteOrder = data[EI_DATA];
    if ((elfClass != ELFCLASS32 && elfClass != ELFCLASS64) ||
        (byteOrder != ELFDATA2LSB && byteOrder != ELFDATA2MSB))
        return false;
    const ElfLayout& layout = elfClass == ELFCLASS32 ? kElf32 : kElf64;
    const ElfBytes bytes(data, size, byteOrder == ELFDATA2MSB);
    if (!bytes.Holds(0, layout.headerSize))
        return false;

    // The section table is the authority when there is one; a file stripped
    // of it still lists its notes as segments.
    const bool hasSections = bytes.Get(0, layout.sections.entryCount) != 0;
    DWORD ls = 0, ms = 0;
    if (ScanTable(bytes, hasSections ? layout.sections : layout.segments, ls, ms) != Scan::FOUND)
        return false;
    versionLS = ls;
    versionMS = ms;
    return true;
}
