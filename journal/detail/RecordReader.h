// RecordReader: the journal file's framing on the reading side, apart from
// what records mean (not installed).
//
// It reads the file through explicit reads into a buffer of its own, a
// megabyte at a time, never through a mapping: a file that its writer (or
// anything else) cuts or extends while it is read gives a shorter read,
// never a fault. It checks the header and each record's frame and checksum,
// and tells the torn end a crash leaves from damage (docs/journal-format.md).
#pragma once

#include "journal/JournalLoadInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SequentialFile;

namespace runjournal::journal {

// Where the bytes come from: a file, or bytes already in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `bytes` at `offset`; fewer only at the end.
    virtual std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t bytes) = 0;
    // How many bytes there are now.
    virtual std::uint64_t Size() = 0;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(SequentialFile& file) : m_File(file) {}
    std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t bytes) override;
    std::uint64_t Size() override;

private:
    SequentialFile& m_File;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const char* data, std::size_t size) : m_Data(data), m_Size(size) {}
    std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t bytes) override;
    std::uint64_t Size() override;

private:
    const char* m_Data;
    std::size_t m_Size;
};

struct Record {
    std::uint8_t kind;
    const char* payload; // valid until the next call of Next()
    std::size_t size;
    std::uint64_t offset; // of the record in the file
};

class RecordReader {
public:
    // Reads and checks the header into `info`. Throws JournalFormatError
    // for a file that is not a journal or needs a newer reader. A file
    // that ends inside a header that is whole so far is a journal cut
    // short before its first record: Next() then gives nothing.
    RecordReader(ByteSource& source, const std::string& path, JournalLoadInfo& info);

    // The next record whose kind is below 128 (notes are skipped, and
    // counted in `info`, as the end mark is; the caller counts the records
    // it applies); false at the end of the records, with `info` saying how
    // they ended.
    bool Next(Record& record);
    // The record just given cannot be applied: damage at its offset.
    void Damaged(const Record& record, const std::string& fault);

private:
    // Makes the bytes [offset, offset + bytes) present in the buffer as far
    // as the file holds them; how many are.
    std::size_t Ensure(std::uint64_t offset, std::size_t bytes);
    const char* At(std::uint64_t offset) const { return m_Buffer.data() + (offset - m_BufferAt); }
    // The offset just past the last byte from `offset` on that is not zero.
    std::uint64_t EndOfData(std::uint64_t offset);
    void Torn(std::uint64_t offset);
    void Damage(std::uint64_t offset, const std::string& fault);

    ByteSource& m_Source;
    const std::string& m_Path;
    JournalLoadInfo& m_Info;
    std::vector<char> m_Buffer;
    std::uint64_t m_BufferAt = 0;  // file offset of m_Buffer[0]
    std::size_t m_BufferBytes = 0; // bytes of the file in the buffer
    std::uint64_t m_At = 0;        // the next record
    std::size_t m_Alignment = 1;   // of the records: 1 in version 1 files
    bool m_LongFrames = false;     // version 2 on
    bool m_Done = false;
    std::uint64_t m_ReadAgainAt = 0; // the record whose checksum failed once
};

} // namespace runjournal::journal
