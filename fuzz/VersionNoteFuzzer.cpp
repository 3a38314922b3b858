// Fuzz target: the ELF version-note reader on arbitrary bytes.
//
// A failed read leaves both outputs untouched. A successful one must have
// found a real note: somewhere in the bytes a note header with owner size
// 11, descriptor size 8 and type 1 in the file's byte order, the owner
// "RunJournal" with its NUL, one padding byte, and the two words it gave.
#include "FuzzCheck.h"
#include "platform/ElfVersionNote.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const DWORD untouched = 0xA5A5A5A5u;
    DWORD versionLS = untouched, versionMS = untouched;
    if (!ReadElfVersionNote(data, size, versionLS, versionMS)) {
        FUZZ_CHECK(versionLS == untouched && versionMS == untouched);
        return 0;
    }
    FUZZ_CHECK(HoldsNote(data, size, versionLS, versionMS));
    DWORD againLS = 0, againMS = 0;
    FUZZ_CHECK(ReadElfVersionNote(data, size, againLS, againMS));
    FUZZ_CHECK(againLS == versionLS && againMS == versionMS);
    return 0;
}
