// Fuzz target: the ELF version-note reader on arbitrary bytes.
//
// A failed read leaves both outputs untouched. A successful one must have
// found a real note: somewhere in the bytes a note header with owner size
// 11, descriptor size 8 and type 1 in the file's byte order, the owner
// "RunJournal" with its NUL, one padding byte, and the two words it gave.
// However the headers point, the reader takes each byte about once: at most
// twice as many bytes as there are, and no byte outside them.
#include "FuzzCheck.h"
#include "platform/detail/ElfVersionNote.h"

#include <cstdint>
#include <cstring>

namespace {

void PutWord(unsigned char* at, std::uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i)
        at[bigEndian ? 3 - i : i] = static_cast<unsigned char>(value >> (8 * i));
}

bool HoldsNote(const std::uint8_t* data, std::size_t size, DWORD versionLS, DWORD versionMS) {
    const bool bigEndian = data[5] == 2; // EI_DATA: the reader accepted it as 1 or 2
    unsigned char note[32] = {};
    PutWord(note, 11, bigEndian);
    PutWord(note + 4, 8, bigEndian);
    PutWord(note + 8, 1, bigEndian);
    std::memcpy(note + 12, "RunJournal", 11);
    PutWord(note + 24, versionMS, bigEndian);
    PutWord(note + 28, versionLS, bigEndian);
    for (std::size_t at = 0; at + sizeof note <= size; ++at) {
        if (std::memcmp(data + at, note, 23) == 0 && std::memcmp(data + at + 24, note + 24, 8) == 0)
            return true;
    }
    return false;
}

// The bytes, handed out as the reader asks for them, and how many it took.
class CountingSource : public ElfByteSource {
public:
    CountingSource(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}
    std::uint64_t Size() const override { return m_Size; }
    bool Read(std::uint64_t offset, std::size_t length, unsigned char* out) const override {
        FUZZ_CHECK(offset <= m_Size && length <= m_Size - offset);
        std::memcpy(out, m_Data + offset, length);
        read += length;
        return true;
    }
    mutable std::uint64_t read = 0;

private:
    const std::uint8_t* m_Data;
    std::size_t m_Size;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const DWORD untouched = 0xA5A5A5A5u;
    DWORD versionLS = untouched, versionMS = untouched;
    const CountingSource source(data, size);
    std::uint64_t bytesRead = 0;
    const bool found = ReadElfVersionNote(source, versionLS, versionMS, &bytesRead);
    FUZZ_CHECK(bytesRead == source.read);
    FUZZ_CHECK(bytesRead <= 2 * static_cast<std::uint64_t>(size) + 1024);
    if (!found) {
        FUZZ_CHECK(versionLS == untouched && versionMS == untouched);
        return 0;
    }
    FUZZ_CHECK(HoldsNote(data, size, versionLS, versionMS));
    DWORD againLS = 0, againMS = 0;
    FUZZ_CHECK(ReadElfVersionNote(data, size, againLS, againMS)); // the same from memory
    FUZZ_CHECK(againLS == versionLS && againMS == versionMS);
    return 0;
}
