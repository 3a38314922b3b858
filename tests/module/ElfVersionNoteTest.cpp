// The version note reader on crafted ELF images: 32- and 64-bit, either byte
// order, notes listed by sections or by segments, and a table of damaged
// files that must all read as "no version" without touching the outputs.
#include "platform/detail/ElfVersionNote.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class ElfClass { ELF32, ELF64 };
enum class ByteOrder { LITTLE, BIG };
enum class NoteTable { SECTIONS, SEGMENTS };

// A field of a header in both classes.
struct Field {
    std::size_t offset32, width32, offset64, width64;
};
#define RJ_FIELD(Struct32, Struct64, member)                                                       \
    Field {                                                                                        \
        offsetof(Struct32, member), sizeof(Struct32::member), offsetof(Struct64, member),          \
            sizeof(Struct64::member)                                                               \
    }
#define RJ_HEADER(member) RJ_FIELD(Elf32_Ehdr, Elf64_Ehdr, member)
#define RJ_SECTION(member) RJ_FIELD(Elf32_Shdr, Elf64_Shdr, member)
#define RJ_SEGMENT(member) RJ_FIELD(Elf32_Phdr, Elf64_Phdr, member)

const Field kType = RJ_HEADER(e_type), kVersion = RJ_HEADER(e_version),
            kHeaderSize = RJ_HEADER(e_ehsize), kShoff = RJ_HEADER(e_shoff),
            kShentsize = RJ_HEADER(e_shentsize), kShnum = RJ_HEADER(e_shnum),
            kPhoff = RJ_HEADER(e_phoff), kPhentsize = RJ_HEADER(e_phentsize),
            kPhnum = RJ_HEADER(e_phnum);
const Field kShType = RJ_SECTION(sh_type), kShFlags = RJ_SECTION(sh_flags),
            kShOffset = RJ_SECTION(sh_offset), kShSize = RJ_SECTION(sh_size),
            kShAddralign = RJ_SECTION(sh_addralign);
const Field kPType = RJ_SEGMENT(p_type), kPOffset = RJ_SEGMENT(p_offset),
            kPFilesz = RJ_SEGMENT(p_filesz), kPMemsz = RJ_SEGMENT(p_memsz),
            kPAlign = RJ_SEGMENT(p_align);

struct NoteSpec {
    std::string owner; // the name bytes, its NUL included where wanted
    std::uint32_t type;
    std::vector<std::uint32_t> desc;
};

const std::uint32_t kMS = 0x00010002, kLS = 0x00030004; // version 1.2.3.4

NoteSpec VersionNote() {
    return {std::string("RunJournal", 11), 1, {kMS, kLS}};
}

// An ELF image with one note area, listed either as the second section (the
// section table ends the file) or as the only segment (the note area ends
// the file).
class ElfFile {
public:
    ElfFile(ElfClass elfClass, ByteOrder order, NoteTable table,
            const std::vector<NoteSpec>& notes = {VersionNote()}, std::uint64_t alignment = 4)
        : m_64(elfClass == ElfClass::ELF64), m_Big(order == ByteOrder::BIG) {
        const std::size_t headerSize = m_64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
        bytes.assign(headerSize, 0);
        std::memcpy(bytes.data(), ELFMAG, SELFMAG);
        bytes[EI_CLASS] = m_64 ? ELFCLASS64 : ELFCLASS32;
        bytes[EI_DATA] = m_Big ? ELFDATA2MSB : ELFDATA2LSB;
        bytes[EI_VERSION] = EV_CURRENT;
        Set(0, kType, ET_DYN);
        Set(0, kVersion, EV_CURRENT);
        Set(0, kHeaderSize, headerSize);
        if (table == NoteTable::SECTIONS) {
            m_NoteOffset = AppendNotes(notes, alignment);
            bytes.resize((bytes.size() + 7) / 8 * 8);
            const std::size_t entrySize = m_64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
            Set(0, kShoff, bytes.size());
            Set(0, kShentsize, entrySize);
            Set(0, kShnum, 2);
            m_EntryOffset = bytes.size() + entrySize; // after the null section
            bytes.resize(bytes.size() + 2 * entrySize);
            SetEntry(kShType, SHT_NOTE);
            SetEntry(kShFlags, SHF_ALLOC);
            SetEntry(kShOffset, m_NoteOffset);
            SetEntry(kShSize, m_NoteEnd - m_NoteOffset);
            SetEntry(kShAddralign, alignment);
        } else {
            const std::size_t entrySize = m_64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
            Set(0, kPhoff, bytes.size());
            Set(0, kPhentsize, entrySize);
            Set(0, kPhnum, 1);
            m_EntryOffset = bytes.size();
            bytes.resize(bytes.size() + entrySize);
            m_NoteOffset = AppendNotes(notes, alignment);
            SetEntry(kPType, PT_NOTE);
            SetEntry(kPOffset, m_NoteOffset);
            SetEntry(kPFilesz, m_NoteEnd - m_NoteOffset);
            SetEntry(kPMemsz, m_NoteEnd - m_NoteOffset);
            SetEntry(kPAlign, alignment);
        }
    }

    void SetHeader(Field field, std::uint64_t value) { Set(0, field, value); }
    // A field of the entry that lists the note area.
    void SetEntry(Field field, std::uint64_t value) { Set(m_EntryOffset, field, value); }
    // The 32-bit word `index` of the note area.
    void SetNoteWord(std::size_t index, std::uint32_t value) {
        Put(m_NoteOffset + 4 * index, 4, value);
    }
    void SetNoteByte(std::size_t index, unsigned char value) {
        bytes[m_NoteOffset + index] = value;
    }
    // Lists the note area `count` times over: as every section of a table
    // of `count` + 1 entries (the file's end).
    void RepeatNoteSection(std::size_t count) {
        const std::size_t entrySize = SectionEntrySize();
        const std::vector<unsigned char> entry(bytes.begin() + m_EntryOffset,
                                               bytes.begin() + m_EntryOffset + entrySize);
        bytes.resize(m_EntryOffset);
        for (std::size_t i = 0; i < count; ++i)
            bytes.insert(bytes.end(), entry.begin(), entry.end());
        Set(0, kShnum, count + 1);
    }
    std::size_t SectionEntrySize() const { return m_64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr); }
    std::size_t SegmentEntrySize() const { return m_64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr); }

    std::vector<unsigned char> bytes;

private:
    void Set(std::size_t base, Field field, std::uint64_t value) {
        Put(base + (m_64 ? field.offset64 : field.offset32), m_64 ? field.width64 : field.width32,
            value);
    }

    void Put(std::size_t offset, std::size_t width, std::uint64_t value) {
        for (std::size_t i = 0; i < width; ++i)
            bytes[offset + (m_Big ? width - 1 - i : i)] =
                static_cast<unsigned char>(value >> (8 * i));
    }

    void AppendWord(std::uint32_t value) {
        bytes.resize(bytes.size() + 4);
        Put(bytes.size() - 4, 4, value);
    }

    // Appends the notes at the next multiple of `alignment`, each note and
    // descriptor starting at a multiple of it; returns where they start.
    std::size_t AppendNotes(const std::vector<NoteSpec>& notes, std::uint64_t alignment) {
        bytes.resize((bytes.size() + alignment - 1) / alignment * alignment);
        const std::size_t start = bytes.size();
        for (const NoteSpec& note : notes) {
            AppendWord(static_cast<std::uint32_t>(note.owner.size()));
            AppendWord(static_cast<std::uint32_t>(4 * note.desc.size()));
            AppendWord(note.type);
            bytes.insert(bytes.end(), note.owner.begin(), note.owner.end());
            bytes.resize((bytes.size() + alignment - 1) / alignment * alignment);
            for (const std::uint32_t word : note.desc)
                AppendWord(word);
            bytes.resize((bytes.size() + alignment - 1) / alignment * alignment);
        }
        m_NoteEnd = bytes.size();
        return start;
    }

    bool m_64, m_Big;
    std::size_t m_NoteOffset = 0, m_NoteEnd = 0, m_EntryOffset = 0;
};

const DWORD kUntouched = 0xDEADBEEF;

// Reads from a heap block of exactly the image's size, so that the address
// sanitizer sees any read past its end.
bool ReadNote(const std::vector<unsigned char>& image, DWORD& ls, DWORD& ms) {
    std::unique_ptr<unsigned char[]> exact(new unsigned char[image.size()]);
    if (!image.empty())
        std::memcpy(exact.get(), image.data(), image.size());
    return ReadElfVersionNote(image.empty() ? nullptr : exact.get(), image.size(), ls, ms);
}

TEST(ElfVersionNote, ReadsEveryClassByteOrderAndTable) {
    for (const ElfClass elfClass : {ElfClass::ELF32, ElfClass::ELF64}) {
        for (const ByteOrder order : {ByteOrder::LITTLE, ByteOrder::BIG}) {
            for (const NoteTable table : {NoteTable::SECTIONS, NoteTable::SEGMENTS}) {
                SCOPED_TRACE(testing::Message()
                             << (elfClass == ElfClass::ELF64 ? "64" : "32") << "-bit "
                             << (order == ByteOrder::BIG ? "big" : "little") << "-endian "
                             << (table == NoteTable::SECTIONS ? "sections" : "segments"));
                DWORD ls = kUntouched, ms = kUntouched;
                EXPECT_TRUE(ReadNote(ElfFile(elfClass, order, table).bytes, ls, ms));
                EXPECT_EQ(kMS, ms);
                EXPECT_EQ(kLS, ls);
            }
        }
    }
}

TEST(ElfVersionNote, SkipsOtherNotesOfTheArea) {
    const NoteSpec buildId = {std::string("GNU", 4), NT_GNU_BUILD_ID, {1, 2, 3, 4, 5}};
    const NoteSpec otherType = {std::string("RunJournal", 11), 2, {7, 7}};
    const NoteSpec otherOwner = {std::string("RunJournaX", 11), 1, {7, 7}};
    const ElfFile file(ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
                       {buildId, otherType, otherOwner, VersionNote()});
    DWORD ls = kUntouched, ms = kUntouched;
    EXPECT_TRUE(ReadNote(file.bytes, ls, ms));
    EXPECT_EQ(kMS, ms);
    EXPECT_EQ(kLS, ls);
}

// In an area aligned to 8 bytes, notes and descriptors start at multiples of
// 8: the property note's descriptor starts 16 bytes into it (12 of header and
// 4 of name), and its 3-word descriptor takes 16 bytes, not 12.
TEST(ElfVersionNote, PadsNotesOfAnEightByteAlignedAreaToEight) {
    const NoteSpec property = {std::string("GNU", 4), NT_GNU_PROPERTY_TYPE_0, {1, 2, 3}};
    for (const NoteTable table : {NoteTable::SECTIONS, NoteTable::SEGMENTS}) {
        const ElfFile file(ElfClass::ELF64, ByteOrder::BIG, table, {property, VersionNote()}, 8);
        DWORD ls = kUntouched, ms = kUntouched;
        EXPECT_TRUE(ReadNote(file.bytes, ls, ms));
        EXPECT_EQ(kMS, ms);
        EXPECT_EQ(kLS, ls);
    }
}

struct DamagedFile {
    const char* name;
    ElfClass elfClass;
    ByteOrder order;
    NoteTable table;
    void (*damage)(ElfFile& file);
};

const std::uint64_t kMax64 = UINT64_MAX;

const DamagedFile kDamagedFiles[] = {
    // Headers cut short or not ELF.
    {"Empty", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.bytes.clear(); }},
    {"OnlyTheIdentification", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.bytes.resize(EI_NIDENT); }},
    {"TruncatedHeader64", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.bytes.resize(sizeof(Elf64_Ehdr) - 1); }},
    {"TruncatedHeader32", ElfClass::ELF32, ByteOrder::BIG, NoteTable::SECTIONS,
     [](ElfFile& f) { f.bytes.resize(sizeof(Elf32_Ehdr) - 1); }},
    {"NotElf", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.bytes[EI_MAG1] = 'e'; }},
    {"UnknownClass", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.bytes[EI_CLASS] = ELFCLASSNUM; }},
    {"UnknownByteOrder", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.bytes[EI_DATA] = ELFDATANONE; }},

    // The section table.
    {"SectionTablePastTheEnd", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetHeader(kShoff, f.bytes.size()); }},
    {"SectionTableCutShort", ElfClass::ELF32, ByteOrder::BIG, NoteTable::SECTIONS,
     [](ElfFile& f) { f.bytes.pop_back(); }},
    {"SectionTableOffsetWraps", ElfClass::ELF64, ByteOrder::BIG, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetHeader(kShoff, kMax64 - 8); }},
    {"MoreSectionsThanTheFileHolds", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetHeader(kShnum, 3); }},
    {"MostSectionsPossible", ElfClass::ELF32, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) {
         f.SetHeader(kShnum, 0xFFFF);
         f.SetHeader(kShentsize, 0xFFFF);
     }},
    {"SectionEntriesTooSmall", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetHeader(kShentsize, f.SectionEntrySize() - 1); }},

    // The note section.
    {"NoteSectionPastTheEnd", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetEntry(kShOffset, f.bytes.size() + 1); }},
    {"NoteSectionRunsPastTheEnd", ElfClass::ELF32, ByteOrder::BIG, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetEntry(kShSize, f.bytes.size()); }},
    {"NoteSectionEndWraps64", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) {
         f.SetEntry(kShOffset, kMax64 - 7);
         f.SetEntry(kShSize, 16);
     }},
    {"NoteSectionEndWraps32", ElfClass::ELF32, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) {
         f.SetEntry(kShOffset, 0xFFFFFFF8);
         f.SetEntry(kShSize, 16);
     }},
    {"NoteSectionOfTheLargestSize", ElfClass::ELF64, ByteOrder::BIG, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetEntry(kShSize, kMax64); }},
    {"NoteInAnOrdinarySection", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetEntry(kShType, SHT_PROGBITS); }},
    {"NoSectionsAndNoSegments", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetHeader(kShnum, 0); }},

    // The note itself: words 0, 1 and 2 are namesz, descsz and type; the
    // owner's bytes follow.
    {"NameSizeWraps", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetNoteWord(0, 0xFFFFFFFF); }},
    {"NameRunsPastTheArea", ElfClass::ELF32, ByteOrder::BIG, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetNoteWord(0, 40); }},
    {"DescSizeWraps", ElfClass::ELF64, ByteOrder::BIG, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetNoteWord(1, 0xFFFFFFFF); }},
    {"DescRunsPastTheArea", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetNoteWord(1, 12); }},
    {"DescOfTheWrongSize", ElfClass::ELF32, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetNoteWord(1, 4); }},
    {"WrongType", ElfClass::ELF64, ByteOrder::BIG, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetNoteWord(2, 2); }},
    {"WrongOwner", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetNoteByte(12 + 9, 'L'); }},
    {"OwnerWithoutItsNul", ElfClass::ELF32, ByteOrder::BIG, NoteTable::SECTIONS,
     [](ElfFile& f) { f.SetNoteWord(0, 10); }},

    // The segment table and the note segment.
    {"SegmentTablePastTheEnd", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SEGMENTS,
     [](ElfFile& f) { f.SetHeader(kPhoff, f.bytes.size()); }},
    {"SegmentEntriesTooSmall", ElfClass::ELF32, ByteOrder::BIG, NoteTable::SEGMENTS,
     [](ElfFile& f) { f.SetHeader(kPhentsize, f.SegmentEntrySize() - 1); }},
    {"NoteSegmentRunsPastTheEnd", ElfClass::ELF64, ByteOrder::BIG, NoteTable::SEGMENTS,
     [](ElfFile& f) { f.bytes.pop_back(); }},
    {"NoteSegmentEndWraps", ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SEGMENTS,
     [](ElfFile& f) {
         f.SetEntry(kPOffset, 16);
         f.SetEntry(kPFilesz, kMax64 - 8);
     }},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DamagedFile& c, std::ostream* out) {
    *out << c.name;
}

class DamagedElfFile : public testing::TestWithParam<DamagedFile> {};

TEST_P(DamagedElfFile, HasNoVersionAndLeavesTheOutputsAlone) {
    const DamagedFile& c = GetParam();
    ElfFile file(c.elfClass, c.order, c.table);
    c.damage(file);
    DWORD ls = kUntouched, ms = kUntouched;
    EXPECT_FALSE(ReadNote(file.bytes, ls, ms));
    EXPECT_EQ(kUntouched, ls);
    EXPECT_EQ(kUntouched, ms);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedElfFile, testing::ValuesIn(kDamagedFiles),
                         [](const testing::TestParamInfo<DamagedFile>& info) {
                             return std::string(info.param.name);
                         });

// Counts the bytes the reader takes from an image.
class CountingSource : public ElfByteSource {
public:
    explicit CountingSource(const std::vector<unsigned char>& image) : m_Image(image) {}
    std::uint64_t Size() const override { return m_Image.size(); }
    bool Read(std::uint64_t offset, std::size_t length, unsigned char* out) const override {
        EXPECT_LE(offset + length, m_Image.size());
        std::memcpy(out, m_Image.data() + offset, length);
        read += length;
        return true;
    }
    mutable std::uint64_t read = 0;

private:
    const std::vector<unsigned char>& m_Image;
};

// 65,535 section headers that all name one area of a megabyte of empty
// notes: scanning the area once per header would take minutes. The areas
// scanned may hold no more bytes than the file, so the reader gives up after
// a few, having read each byte of the file about twice at most; a version
// note in the area is still found on the first scan.
TEST(ElfVersionNote, AreaListedByEverySectionIsReadAFewTimesAtMost) {
    const std::size_t kEmptyNotes = 100000; // 12 bytes each
    for (const bool withVersion : {false, true}) {
        SCOPED_TRACE(withVersion ? "with a version note last" : "without a version note");
        std::vector<NoteSpec> notes(kEmptyNotes, NoteSpec{"", 0, {}});
        if (withVersion)
            notes.push_back(VersionNote());
        ElfFile file(ElfClass::ELF64, ByteOrder::LITTLE, NoteTable::SECTIONS, notes);
        file.RepeatNoteSection(65534);
        ASSERT_GT(file.bytes.size(), 5000000u);

        const CountingSource source(file.bytes);
        DWORD ls = kUntouched, ms = kUntouched;
        std::uint64_t bytesRead = 0;
        EXPECT_EQ(withVersion, ReadElfVersionNote(source, ls, ms, &bytesRead));
        EXPECT_EQ(source.read, bytesRead);
        EXPECT_LE(bytesRead, 2 * file.bytes.size() + 1024);
        EXPECT_EQ(withVersion ? kLS : kUntouched, ls);
        EXPECT_EQ(withVersion ? kMS : kUntouched, ms);

        DWORD memoryLS = kUntouched, memoryMS = kUntouched;
        EXPECT_EQ(withVersion, ReadNote(file.bytes, memoryLS, memoryMS));
        EXPECT_EQ(ls, memoryLS);
    }
}

} // namespace
