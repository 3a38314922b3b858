#include "platform/detail/ElfVersionNote.h"

#include <elf.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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

// A forward-reading view of one part of the file, [start, end), in the
// file's byte order. It reads through a window of its own, never past the
// part's end, so that each byte of a part is read about once however the
// part is walked. All arithmetic on offsets is 64-bit and checked before it
// adds, so no offset or size in the file can wrap around.
class ElfPart {
public:
    ElfPart(const ElfByteSource& source, bool bigEndian, std::uint64_t start, std::uint64_t end,
            std::uint64_t& bytesRead)
        : m_Source(source), m_BigEndian(bigEndian), m_End(end), m_BytesRead(bytesRead),
          m_Window(static_cast<std::size_t>(std::min(end - start, kWindowSize))) {}

    // Makes [offset, offset + length) readable; it must lie inside the part.
    // False when the source cannot give those bytes (the file shrank).
    bool Fetch(std::uint64_t offset, std::size_t length) {
        if (offset >= m_WindowStart && length <= m_WindowLength &&
            offset - m_WindowStart <= m_WindowLength - length)
            return true;
        const std::size_t ahead =
            static_cast<std::size_t>(std::min<std::uint64_t>(m_End - offset, m_Window.size()));
        m_WindowStart = offset;
        m_WindowLength = 0;
        m_BytesRead += ahead;
        if (!m_Source.Read(offset, ahead, m_Window.data()))
            return false;
        m_WindowLength = ahead;
        return true;
    }

    // The unsigned number of `width` bytes at `offset`, fetched before.
    std::uint64_t Number(std::uint64_t offset, std::size_t width) const {
        const unsigned char* bytes = At(offset);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value = value << 8 | bytes[m_BigEndian ? i : width - 1 - i];
        return value;
    }

    // The field `field` of the header or entry that starts at `base`.
    std::uint64_t Get(std::uint64_t base, Field field) const {
        return Number(base + field.offset, field.width);
    }

    bool Equals(std::uint64_t offset, const void* bytes, std::size_t length) const {
        return std::memcmp(At(offset), bytes, length) == 0;
    }

private:
    static constexpr std::uint64_t kWindowSize = 64 * 1024;

    const unsigned char* At(std::uint64_t offset) const {
        return m_Window.data() + (offset - m_WindowStart);
    }

    const ElfByteSource& m_Source;
    bool m_BigEndian;
    std::uint64_t m_End;
    std::uint64_t& m_BytesRead;
    std::vector<unsigned char> m_Window;
    std::uint64_t m_WindowStart = 0;
    std::size_t m_WindowLength = 0;
};

// The whole file as the scans see it: its size, its byte order, and the
// budget of note bytes they may still scan.
struct ElfFile {
    const ElfByteSource& source;
    bool bigEndian;
    std::uint64_t size;
    // Note areas listed by the headers may overlap, or all name one area; so
    // that the work stays linear in the file's size, the areas scanned may
    // hold no more bytes in all than the file. No well-formed file, whose
    // note areas are disjoint, comes near that.
    std::uint64_t noteBudget;
    std::uint64_t bytesRead = 0;

    // True when [offset, offset + length) lies inside the file.
    bool Holds(std::uint64_t offset, std::uint64_t length) const {
        return offset <= size && length <= size - offset;
    }

    ElfPart Part(std::uint64_t offset, std::uint64_t length) {
        return ElfPart(source, bigEndian, offset, offset + length, bytesRead);
    }
};

enum class Scan { NOT_FOUND, FOUND, MALFORMED };

std::uint64_t PadTo(std::uint64_t length, std::uint64_t padding) {
    return (length + padding - 1) / padding *
           padding; // every length here is below 2^33: cannot wrap
}

// Scans the notes in [offset, offset + size). In an area aligned to 8 bytes
// each note and its descriptor start at multiples of 8 from the area's start,
// in all others at multiples of 4.
Scan ScanNotes(ElfFile& file, std::uint64_t offset, std::uint64_t size, std::uint64_t alignment,
               DWORD& versionLS, DWORD& versionMS) {
    if (!file.Holds(offset, size))
        return Scan::MALFORMED;
    if (size < kNoteHeaderSize)
        return Scan::NOT_FOUND;
    if (size > file.noteBudget)
        return Scan::MALFORMED;
    file.noteBudget -= size;
    ElfPart notes = file.Part(offset, size);
    const std::uint64_t padding = alignment == 8 ? 8 : 4;
    std::uint64_t pos = 0; // of the note, from the area's start; never beyond size
    while (size - pos >= kNoteHeaderSize) {
        if (!notes.Fetch(offset + pos, kNoteHeaderSize))
            return Scan::MALFORMED;
        const std::uint64_t nameSize = notes.Number(offset + pos, 4);
        const std::uint64_t descSize = notes.Number(offset + pos + 4, 4);
        const std::uint64_t type = notes.Number(offset + pos + 8, 4);
        // The name follows the header; the descriptor follows the name.
        const std::uint64_t descStart = PadTo(kNoteHeaderSize + nameSize, padding);
        if (descStart > size - pos)
            return Scan::MALFORMED;
        const std::uint64_t descPos = pos + descStart;
        if (descSize > size - descPos)
            return Scan::MALFORMED;
        if (nameSize == sizeof kNoteOwner && type == kNoteTypeProductVersion) {
            if (!notes.Fetch(offset + pos + kNoteHeaderSize, sizeof kNoteOwner))
                return Scan::MALFORMED;
            if (notes.Equals(offset + pos + kNoteHeaderSize, kNoteOwner, sizeof kNoteOwner)) {
                if (descSize != kNoteDescSize)
                    return Scan::MALFORMED;
                if (!notes.Fetch(offset + descPos, kNoteDescSize))
                    return Scan::MALFORMED;
                versionMS = static_cast<DWORD>(notes.Number(offset + descPos, 4));
                versionLS = static_cast<DWORD>(notes.Number(offset + descPos + 4, 4));
                return Scan::FOUND;
            }
        }
        // The last note of an area may end without its padding.
        pos = descPos + std::min(PadTo(descSize, padding), size - descPos);
    }
    return Scan::NOT_FOUND;
}

// Scans the note areas that one header table lists; `header` holds the
// file's header.
Scan ScanTable(ElfFile& file, const ElfPart& header, const TableLayout& table, DWORD& versionLS,
               DWORD& versionMS) {
    const std::uint64_t tableOffset = header.Get(0, table.tableOffset);
    const std::uint64_t entrySize = header.Get(0, table.entrySize);
    const std::uint64_t entryCount = header.Get(0, table.entryCount);
    // Both are 16-bit fields: their product cannot wrap.
    if (entrySize < table.minimumEntrySize || !file.Holds(tableOffset, entrySize * entryCount))
        return Scan::MALFORMED;
    if (entryCount == 0)
        return Scan::NOT_FOUND;
    ElfPart entries = file.Part(tableOffset, entrySize * entryCount);
    for (std::uint64_t i = 0; i < entryCount; ++i) {
        const std::uint64_t entry = tableOffset + i * entrySize;
        if (!entries.Fetch(entry, table.minimumEntrySize))
            return Scan::MALFORMED;
        if (entries.Get(entry, table.type) != table.noteType)
            continue;
        const Scan scan =
            ScanNotes(file, entries.Get(entry, table.offset), entries.Get(entry, table.size),
                      entries.Get(entry, table.alignment), versionLS, versionMS);
        if (scan != Scan::NOT_FOUND)
            return scan;
    }
    return Scan::NOT_FOUND;
}

// Reads the version note of `file` into the outputs; false when there is none.
bool ReadFile(ElfFile& file, DWORD& versionLS, DWORD& versionMS) {
    unsigned char ident[EI_NIDENT];
    if (!file.Holds(0, EI_NIDENT))
        return false;
    file.bytesRead += EI_NIDENT;
    if (!file.source.Read(0, EI_NIDENT, ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return false;
    const unsigned char elfClass = ident[EI_CLASS];
    const unsigned char byteOrder = ident[EI_DATA];
    if ((elfClass != ELFCLASS32 && elfClass != ELFCLASS64) ||
        (byteOrder != ELFDATA2LSB && byteOrder != ELFDATA2MSB))
        return false;
    const ElfLayout& layout = elfClass == ELFCLASS32 ? kElf32 : kElf64;
    file.bigEndian = byteOrder == ELFDATA2MSB;
    if (!file.Holds(0, layout.headerSize))
        return false;
    ElfPart header = file.Part(0, layout.headerSize);
    if (!header.Fetch(0, layout.headerSize))
        return false;
    // The section table is the authority when there is one; a file stripped
    // of it still lists its notes as segments.
    const TableLayout& table =
        header.Get(0, layout.sections.entryCount) != 0 ? layout.sections : layout.segments;
    return ScanTable(file, header, table, versionLS, versionMS) == Scan::FOUND;
}

// The bytes of a block of memory.
class MemoryByteSource : public ElfByteSource {
public:
    MemoryByteSource(const unsigned char* data, std::size_t size) : m_Data(data), m_Size(size) {}
    std::uint64_t Size() const override { return m_Size; }
    bool Read(std::uint64_t offset, std::size_t length, unsigned char* out) const override {
        std::memcpy(out, m_Data + offset, length);
        return true;
    }

private:
    const unsigned char* m_Data;
    std::size_t m_Size;
};

} // namespace

bool ReadElfVersionNote(const ElfByteSource& source, DWORD& versionLS, DWORD& versionMS,
                        std::uint64_t* bytesRead) {
    const std::uint64_t size = source.Size();
    ElfFile file{source, false, size, size};
    DWORD ls = 0, ms = 0;
    const bool found = ReadFile(file, ls, ms);
    if (bytesRead != nullptr)
        *bytesRead = file.bytesRead;
    if (!found)
        return false;
    versionLS = ls;
    versionMS = ms;
    return true;
}

bool ReadElfVersionNote(const unsigned char* data, std::size_t size, DWORD& versionLS,
                        DWORD& versionMS) {
    if (data == nullptr)
        return false;
    return ReadElfVersionNote(MemoryByteSource(data, size), versionLS, versionMS);
}
