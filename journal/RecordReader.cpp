#include "journal/detail/RecordReader.h"

#include "journal/detail/JournalFormat.h"
#include "platform/detail/SequentialFile.h"

#include <algorithm>
#include <cstring>

using namespace journal;

namespace runjournal::journal {

namespace {

const std::size_t kChunk = 1024 * 1024;

} // namespace

std::size_t FileSource::ReadAt(std::uint64_t offset, char* into, std::size_t bytes) {
    return m_File.ReadAt(offset, into, bytes);
}

std::uint64_t FileSource::Size() {
    return m_File.Size();
}

std::size_t MemorySource::ReadAt(std::uint64_t offset, char* into, std::size_t bytes) {
    if (offset >= m_Size)
        return 0;
    const std::size_t n = std::min<std::uint64_t>(bytes, m_Size - offset);
    std::memcpy(into, m_Data + offset, n);
    return n;
}

std::uint64_t MemorySource::Size() {
    return m_Size;
}

RecordReader::RecordReader(ByteSource& source, const std::string& path, JournalLoadInfo& info)
    : m_Source(source), m_Path(path), m_Info(info) {
    const std::size_t got = Ensure(0, kHeaderSize);
    const char* header = At(0);
    // An empty file holds nothing that names it a journal.
    if (got == 0 || std::memcmp(header, kMagic, std::min(got, sizeof kMagic)) != 0)
        throw JournalFormatError(path, 0, "not a journal (no journal header)");
    if (got < kHeaderSize) {
        // Cut inside the header: a journal whose writer died before it wrote
        // a record (or cut later by something else), read as an empty
        // report cut short.
        m_Info.torn_bytes = EndOfData(0);
        m_Done = true;
        return;
    }
    if (GetU32(header + kHeaderChecksumAt) != Checksum(header, kHeaderChecksumAt))
        throw JournalFormatError(path, 0, "the journal header is damaged");
    m_Info.format_version = GetU32(header + kFormatVersionAt);
    const std::uint32_t oldestReader = GetU32(header + kOldestReaderAt);
    if (oldestReader > kFormatVersion)
        throw JournalFormatError(path, static_cast<std::int64_t>(kOldestReaderAt),
                                 "format version " + std::to_string(m_Info.format_version) +
                                     " needs a reader of version " + std::to_string(oldestReader) +
                                     "; this library reads version " +
                                     std::to_string(kFormatVersion));
    m_Info.start_ns = GetI64(header + kStartAt);
    const char* version = header + kLibraryVersionAt;
    m_Info.library_version.assign(version, strnlen(version, kLibraryVersionSize));
    if (m_Info.format_version >= 2) {
        m_Alignment = kAlignment;
        m_LongFrames = true;
    }
    m_At = kHeaderSize;
}

std::size_t RecordReader::Ensure(std::uint64_t offset, std::size_t bytes) {
    if (offset >= m_BufferAt && offset - m_BufferAt + bytes <= m_BufferBytes)
        return bytes;
    // Keep what is there from `offset` on, move it to the front, read on.
    if (offset >= m_BufferAt && offset - m_BufferAt < m_BufferBytes) {
        const std::size_t keep = m_BufferBytes - static_cast<std::size_t>(offset - m_BufferAt);
        std::memmove(m_Buffer.data(), At(offset), keep);
        m_BufferBytes = keep;
    } else {
        m_BufferBytes = 0;
    }
    m_BufferAt = offset;
    const std::size_t want = std::max(bytes, kChunk);
    if (m_Buffer.size() < want)
        m_Buffer.resize(want);
    while (m_BufferBytes < bytes) {
        const std::size_t got =
            m_Source.ReadAt(m_BufferAt + m_BufferBytes, m_Buffer.data() + m_BufferBytes,
                            m_Buffer.size() - m_BufferBytes);
        if (got == 0)
            break;
        m_BufferBytes += got;
    }
    return std::min(bytes, m_BufferBytes);
}

std::uint64_t RecordReader::EndOfData(std::uint64_t offset) {
    std::uint64_t end = offset;
    for (std::uint64_t at = offset;;) {
        const std::size_t got = Ensure(at, kChunk);
        if (got == 0)
            return end;
        const char* bytes = At(at);
        for (std::size_t i = got; i != 0; --i) {
            if (bytes[i - 1] != 0) {
                end = at + i;
                break;
            }
        }
        at += got;
    }
}

void RecordReader::Torn(std::uint64_t offset) {
    m_Info.torn_bytes = EndOfData(offset) - offset;
    m_Done = true;
}

void RecordReader::Damage(std::uint64_t offset, const std::string& fault) {
    m_Done = true;
    if (!m_Info.salvage)
        throw JournalFormatError(m_Path, static_cast<std::int64_t>(offset), fault);
    m_Info.damaged_offset = static_cast<std::int64_t>(offset);
}

void RecordReader::Damaged(const Record& record, const std::string& fault) {
    Damage(record.offset, fault);
}

bool RecordReader::Next(Record& record) {
    while (!m_Done) {
        const std::uint64_t at = m_At;
        const std::size_t got = Ensure(at, kFrameSize);
        if (got == 0) {
            m_Done = true; // the file ends where a record could begin
            break;
        }
        if (got < kFrameSize) {
            Torn(at); // a frame cut short by the end of the file
            break;
        }
        const std::uint32_t length32 = GetU32(At(at) + kLengthAt);
        if (length32 == 0) {
            // The end of what was written. Bytes after it belong to a record
            // whose frame was never written: the torn end.
            Torn(at);
            break;
        }
        std::size_t frame = kFrameSize;
        std::uint64_t length = length32;
        if (length32 == kLongLength && m_LongFrames) {
            if (Ensure(at, kLongFrameSize) < kLongFrameSize) {
                Torn(at);
                break;
            }
            frame = kLongFrameSize;
            length = GetU64(At(at) + kLongLengthAt);
        }
        // A length beyond what the file holds is a record cut off by its
        // end (or damage, which the checksum cannot tell): nothing larger
        // than the file is ever read into memory.
        const std::uint64_t buffered = m_BufferAt + m_BufferBytes - at;
        bool fits = length <= buffered - frame; // Ensure() made the frame present
        if (!fits) {
            const std::uint64_t size = m_Source.Size();
            fits = at + frame <= size && length <= size - at - frame;
        }
        const std::size_t whole = fits ? frame + static_cast<std::size_t>(length) : 0;
        const bool complete = fits && Ensure(at, whole) == whole;
        const std::uint32_t checksum = complete ? GetU32(At(at) + kChecksumAt) : 0;
        // The checksum covers the length fields, the kind and the payload.
        if (!complete || checksum != Checksum(At(at) + kLengthAt, whole - kLengthAt)) {
            // The torn end a crash leaves: a record cut off by the end of
            // the file, one whose checksum was never written (it opens the
            // records of a call that did not return, which follow it), or
            // the last record, half on disk. A record that fails its check
            // before more data was damaged later.
            if (!complete || checksum == 0 || EndOfData(at + whole) == at + whole) {
                Torn(at);
            } else if (m_ReadAgainAt != at) {
                // A read that copies the file while its writer stores into
                // it is no snapshot: it may take a checksum already stored
                // with bytes it covers from before. Such a record checks
                // when read again; damage stays damage.
                m_ReadAgainAt = at;
                m_BufferAt = at;
                m_BufferBytes = 0;
                continue;
            } else {
                Damage(at, "a record's checksum does not match");
            }
            break;
        }
        const auto kind = static_cast<std::uint8_t>(At(at)[frame]);
        m_At = (at + whole + m_Alignment - 1) / m_Alignment * m_Alignment;
        if (kind == END) {
            ++m_Info.records;
            m_Info.ended_cleanly = true;
            m_Done = true;
            if (EndOfData(at + whole) != at + whole)
                Damage(at + whole, "data after the end mark");
            break;
        }
        if (kind >= kFirstSkippableKind) {
            ++m_Info.records;
            continue;
        }
        // The record stays in the buffer until the next call: Ensure() above
        // made it whole there.
        record.kind = kind;
        record.payload = At(at) + frame + 1;
        record.size = whole - frame - 1;
        record.offset = at;
        return true;
    }
    return false;
}

} // namespace runjournal::journal
