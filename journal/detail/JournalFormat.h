// The journal's file format: header, record frame, record kinds, and the
// integer encodings the records use (not installed). docs/journal-format.md
// describes the same for readers of other languages.
#pragma once

#include "codec/detail/Varint.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace journal {

// ---- Header: the first 64 bytes of the file ----
constexpr char kMagic[8] = {'\x89', 'R', 'J', 'L', '\r', '\n', '\x1a', '\n'};
// Version 2 aligns records to 4 bytes, adds the long frame and the setter
// records; a version 1 reader would misread it. Version 3 adds the fields
// of items (ITEM_FIELD); a version 2 reader would lose them, or stop at the
// first as damage, so the oldest reader is 3: it refuses the file at its
// header instead. Version 1 and 2 files are still read.
constexpr std::uint32_t kFormatVersion = 3;       // of the files this library writes
constexpr std::uint32_t kOldestReaderVersion = 3; // oldest reader that can read them
constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kFormatVersionAt = 8;   // u32
constexpr std::size_t kOldestReaderAt = 12;   // u32
constexpr std::size_t kStartAt = 16;          // i64, ns since the Unix epoch
constexpr std::size_t kLibraryVersionAt = 24; // 32 bytes, NUL-padded text
constexpr std::size_t kLibraryVersionSize = 32;
constexpr std::size_t kHeaderChecksumAt = 60; // u32 of bytes 0 .. 59

// ---- Record frame ----
// u32 checksum of the bytes from `length` to the end of the record; u32
// length of the kind and the payload; u8 kind; payload. A length of 0 marks
// the end of what was written (the file beyond is zeros).
//
// Version 2: every record starts at an offset that is a multiple of
// kAlignment, zeros filling the gap after the one before (outside any
// length and checksum), so that the checksum is one aligned store a reader
// sees whole or not at all. A length of kLongLength says that a u64 length
// follows it; the kind comes after that, and the checksum covers both
// length fields.
constexpr std::size_t kFrameSize = 8;
constexpr std::size_t kChecksumAt = 0;
constexpr std::size_t kLengthAt = 4;
constexpr std::size_t kKindAt = 8;
constexpr std::size_t kAlignment = 4;
constexpr std::uint32_t kLongLength = 0xffffffff;
constexpr std::size_t kLongLengthAt = 8; // u64, in a long frame
constexpr std::size_t kLongFrameSize = 16;

// Where the record after one that ends at `offset` starts.
inline std::size_t AlignRecord(std::size_t offset) {
    return (offset + kAlignment - 1) & ~(kAlignment - 1);
}

// Kinds from 128 up are notes that a reader which does not know them skips;
// a kind below 128 that a reader does not know stops it.
constexpr std::uint8_t kFirstSkippableKind = 128;

// The record kinds, one line each; docs/journal-format.md gives their
// payloads. A new kind takes the next number, a writer call in
// JournalWriter, a case in JournalReader's Decode and a RecordSink member.
enum Kind : std::uint8_t {
    ITEM_ADDED = 1,     // an item appended the usual way (compact)
    ITEM_STATE = 2,     // the whole state of the root, an item, or an appended item
    ITEM_OPENED = 3,    // the cursor moved onto an item, which is open now
    ITEM_CLOSED = 4,    // the cursor left an item for the given index
    CURSOR = 5,         // the cursor moved
    CLEARED = 6,        // Clear
    REFRESHED = 7,      // Refresh of a branch
    TIMES = 8,          // an item's times changed
    SNAPSHOT_BEGIN = 9, // the whole report follows, up to SNAPSHOT_END
    SNAPSHOT_END = 10,
    END = 11,        // the journal was stopped
    FIELD_SET = 12,  // a setter changed one value of an item (version 2)
    DESCR_SET = 13,  // a setter changed an item's description (version 2)
    ITEM_FIELD = 14, // a field of an item was set (version 3)
};

// The kinds of an ITEM_FIELD's value, as FieldValue::Kind numbers them.
enum FieldKind : std::uint8_t {
    VALUE_INTEGER = 0,
    VALUE_REAL = 1,
    VALUE_BOOLEAN = 2,
    VALUE_TEXT = 3
};

// The values FIELD_SET names.
enum Field : std::uint8_t { FIELD_TYPE = 1, FIELD_STATUS = 2, FIELD_SAVED = 3 };

// Flags of ITEM_ADDED and of the time pair of ITEM_STATE and TIMES.
constexpr std::uint8_t kOpened = 1;       // ITEM_ADDED: the cursor is on it, it is open
constexpr std::uint8_t kEndOpen = 2;      // end is -1
constexpr std::uint8_t kEndExplicit = 4;  // end follows as a delta from begin (else end = begin)
constexpr std::uint8_t kPackedValues = 8; // ITEM_ADDED: type, status, saved in one byte

// Owner of an item in ITEM_STATE.
enum Owner : std::uint8_t { OWNER_THIS = 0, OWNER_NONE = 1, OWNER_OTHER = 2 };

// Integers in the records are varints (codec/detail/Varint.h).
using runjournal::kMaxVarint;
using runjournal::PutVarint;
using runjournal::UnZigZag;
using runjournal::ZigZag;

std::uint32_t Checksum(const void* data, std::size_t bytes);

// ---- Integers ----
inline void PutU32(char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>(value >> (8 * i));
}
// Stores a record's checksum at its 4-aligned place in one release store.
// The checksum is written last, and the checksum of a call's first record
// only once the call's other records follow it: a process killed at any
// moment, and a reader in another process at any moment, see that checksum
// either still zero or whole, never half written, or the records after it
// would read as damage instead of as the torn end of a call that did not
// return.
inline void StoreChecksum(char* at, std::uint32_t value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap32(value);
#endif
#if defined(_MSC_VER)
    *reinterpret_cast<volatile std::uint32_t*>(at) = value;
#else
    __atomic_store_n(reinterpret_cast<std::uint32_t*>(at), value, __ATOMIC_RELEASE);
#endif
}
inline std::uint32_t GetU32(const char* at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(at[i])) << (8 * i);
    return value;
}
inline void PutI64(char* at, std::int64_t value) {
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i));
}
inline void PutU64(char* at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<char>(value >> (8 * i));
}
inline std::uint64_t GetU64(const char* at) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(at[i])) << (8 * i);
    return value;
}
inline std::int64_t GetI64(const char* at) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(at[i])) << (8 * i);
    return static_cast<std::int64_t>(value);
}

// Signed values zigzag first.
inline char* PutSigned(char* at, std::int64_t value) {
    return PutVarint(at, ZigZag(value));
}
// The difference of two times, with wrap-around instead of overflow.
inline std::int64_t Delta(std::int64_t to, std::int64_t from) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(to) -
                                     static_cast<std::uint64_t>(from));
}
inline std::int64_t AddDelta(std::int64_t from, std::int64_t delta) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(from) +
                                     static_cast<std::uint64_t>(delta));
}

} // namespace journal
