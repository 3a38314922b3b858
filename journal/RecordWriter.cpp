#include "journal/detail/RecordWriter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace journal;

namespace runjournal::journal {

namespace {

const std::size_t kInitialSize = 4096;
const std::size_t kLargestStep = 64 * 1024 * 1024;
const std::size_t kPopulateStep = 1024 * 1024;

std::string Header(std::int64_t start_ns, const char* libraryVersion) {
    std::string header(kHeaderSize, '\0');
    char* at = &header[0];
    std::memcpy(at, kMagic, sizeof kMagic);
    PutU32(at + kFormatVersionAt, kFormatVersion);
    PutU32(at + kOldestReaderAt, kOldestReaderVersion);
    PutI64(at + kStartAt, start_ns);
    std::strncpy(at + kLibraryVersionAt, libraryVersion, kLibraryVersionSize - 1);
    PutU32(at + kHeaderChecksumAt, Checksum(at, kHeaderChecksumAt));
    return header;
}

} // namespace

RecordWriter::RecordWriter(const std::string& path, std::int64_t start_ns,
                           const char* libraryVersion, std::size_t longFrom)
    : m_LongFrom(std::min(longFrom, kLongFromDefault)) {
    const std::string header = Header(start_ns, libraryVersion);
    m_File = std::make_unique<MappedFile>(path, header.data(), header.size(), kInitialSize);
}

RecordWriter::~RecordWriter() {
    WriteEmpty(END);
    if (m_File)
        m_File->Close(m_DataEnd); // no padding after the end mark
}

void RecordWriter::Discard(const std::string& path) noexcept {
    m_File.reset();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void RecordWriter::Fail(std::error_code error) noexcept {
    m_Error = error;
    // The file ends after its last whole record; a group cut short is none.
    m_File->Close(m_GroupDepth > 0 ? m_GroupStart : m_End);
    m_File.reset();
}

char* RecordWriter::Begin(std::size_t payload) noexcept {
    if (!m_File)
        return nullptr;
    if (m_File->WasCut()) {
        // Another process cut the file below the records: what it holds now
        // is not this journal's to write.
        Fail(std::make_error_code(std::errc::io_error));
        return nullptr;
    }
    m_OpenLong = payload >= m_LongFrom - 1;
    const std::size_t frame = m_OpenLong ? kLongFrameSize : kFrameSize;
    // The frame, the kind, the payload, the padding and the zero length that
    // ends the data: it is there already, for the file beyond m_End is zeros.
    if (payload > SIZE_MAX / 2) {
        Fail(std::make_error_code(std::errc::file_too_large));
        return nullptr;
    }
    const std::size_t need = m_End + frame + 1 + payload + kAlignment + kFrameSize;
    if (need > m_File->Size()) {
        std::size_t size = m_File->Size();
        while (size < need)
            size += std::min(size, kLargestStep);
        if (const std::error_code error = m_File->Grow(need, size)) {
            Fail(error);
            return nullptr;
        }
    }
    if (need > m_Populated) {
        // Bring in the pages ahead, a step at a time: fewer faults, and no
        // page dirtied far beyond the records.
        const std::size_t from = std::max(m_Populated, m_End);
        m_Populated = std::min(std::max(need, from + kPopulateStep), m_File->Size());
        m_File->Populate(from, m_Populated - from);
    }
    m_Open = m_End;
    return m_File->Data() + m_End + frame + 1;
}

std::size_t RecordWriter::FrameSize(std::size_t offset) const noexcept {
    return GetU32(m_File->Data() + offset + kLengthAt) == kLongLength ? kLongFrameSize : kFrameSize;
}

void RecordWriter::Commit(Kind kind, char* end) noexcept {
    char* record = m_File->Data() + m_Open;
    const std::size_t frame = m_OpenLong ? kLongFrameSize : kFrameSize;
    const std::size_t length = static_cast<std::size_t>(end - record) - frame;
    if (m_OpenLong) {
        PutU32(record + kLengthAt, kLongLength);
        PutU64(record + kLongLengthAt, length);
    } else {
        PutU32(record + kLengthAt, static_cast<std::uint32_t>(length));
    }
    record[frame] = static_cast<char>(kind);
    Seal(m_Open);
    m_Newest = m_Open;
    m_NewestKind = kind;
    m_DataEnd = m_Open + frame + length;
    m_End = AlignRecord(m_DataEnd);
}

void RecordWriter::WriteEmpty(Kind kind) noexcept {
    if (char* at = Begin(0))
        Commit(kind, at);
}

char* RecordWriter::Newest(Kind kind) noexcept {
    if (!m_File || m_Newest == 0 || m_NewestKind != kind)
        return nullptr;
    return m_File->Data() + m_Newest + FrameSize(m_Newest) + 1;
}

void RecordWriter::ResealNewest() noexcept {
    if (m_File && m_Newest != 0)
        Seal(m_Newest);
}

void RecordWriter::Seal(std::size_t offset) noexcept {
    if (m_GroupDepth > 0 && offset == m_GroupStart)
        return;
    // The checksum last: until it is stored, a reader sees no valid record.
    char* record = m_File->Data() + offset;
    const std::uint32_t length = GetU32(record + kLengthAt);
    const std::uint64_t covered =
        length == kLongLength ? GetU64(record + kLongLengthAt) + 12 : std::uint64_t(length) + 4;
    StoreChecksum(record + kChecksumAt,
                  Checksum(record + kLengthAt, static_cast<std::size_t>(covered)));
}

void RecordWriter::BeginGroup() noexcept {
    if (m_GroupDepth++ == 0)
        m_GroupStart = m_End;
}

void RecordWriter::EndGroup() noexcept {
    if (--m_GroupDepth > 0)
        return;
    if (m_File && m_End > m_GroupStart)
        Seal(m_GroupStart);
}

void RecordWriter::Sync() noexcept {
    if (!m_File)
        return;
    if (const std::error_code error = m_File->Sync())
        Fail(error);
}

} // namespace runjournal::journal
