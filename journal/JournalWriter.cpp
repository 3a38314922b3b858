#include "journal/detail/JournalWriter.h"

#include "platform/detail/WallClock.h"
#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace journal;

namespace {

const std::size_t kInitialSize = 4096;
const std::size_t kLargestStep = 64 * 1024 * 1024;
// The most an item record takes besides its description.
const std::size_t kItemFieldsMax = 12 * kMaxVarint + 2;

bool FitsInOneByte(const LogItem& item) {
    return static_cast<std::uint32_t>(item.GetType()) < 16 &&
           static_cast<std::uint32_t>(item.GetStatus()) < 4 &&
           static_cast<std::uint32_t>(item.GetSaved()) < 4;
}

char* PutText(char* at, const std::string& text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

} // namespace

JournalWriter::JournalWriter(const RunJournal& report, const std::string& path)
    : m_pReport(&report), m_LastTime(WallClockNow()) {
    m_File = std::make_unique<MappedFile>(path, MappedFile::Access::CREATE_NEW, kInitialSize);
    char* header = m_File->Data();
    std::memcpy(header, kMagic, sizeof kMagic);
    PutU32(header + kFormatVersionAt, kFormatVersion);
    PutU32(header + kOldestReaderAt, kOldestReaderVersion);
    PutI64(header + kStartAt, m_LastTime);
    std::strncpy(header + kLibraryVersionAt, RunJournal::GetLibraryVersion(),
                 kLibraryVersionSize - 1);
    PutU32(header + kHeaderChecksumAt, Checksum(header, kHeaderChecksumAt));
    WriteSnapshot();
    if (m_Error) {
        const std::error_code error = m_Error;
        m_File.reset();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw std::filesystem::filesystem_error("cannot write the journal", path, error);
    }
}

JournalWriter::~JournalWriter() {
    WriteEmpty(END);
    if (m_File)
        m_File->Close(m_End);
}

void JournalWriter::Fail(std::error_code error) noexcept {
    m_Error = error;
    // The file ends after its last whole record; a group cut short is none.
    m_File->Close(m_GroupDepth > 0 ? m_GroupStart : m_End);
    m_File.reset();
}

char* JournalWriter::Begin(std::size_t payload) noexcept {
    if (!m_File)
        return nullptr;
    // The frame, the kind, the payload and the zero length that ends the
    // data: it is there already, for the file beyond m_End is zeros.
    const std::size_t need = m_End + kFrameSize + 1 + payload + kFrameSize;
    if (need > m_File->Size()) {
        std::size_t size = m_File->Size();
        while (size < need)
            size += std::min(size, kLargestStep);
        if (const std::error_code error = m_File->Grow(size)) {
            Fail(error);
            return nullptr;
        }
    }
    return m_File->Data() + m_End + kFrameSize + 1;
}

void JournalWriter::Commit(Kind kind, char* end) noexcept {
    char* record = m_File->Data() + m_End;
    const std::size_t length = static_cast<std::size_t>(end - record) - kFrameSize;
    PutU32(record + kLengthAt, static_cast<std::uint32_t>(length));
    record[kKindAt] = static_cast<char>(kind);
    Seal(m_End);
    m_LastAdded = kind == ITEM_ADDED ? m_End : 0;
    m_End += kFrameSize + length;
}

void JournalWriter::Seal(std::size_t offset) noexcept {
    if (m_GroupDepth > 0 && offset == m_GroupStart)
        return;
    // The checksum last: until it is written, a reader sees no valid record.
    char* record = m_File->Data() + offset;
    PutU32Whole(record + kChecksumAt, Checksum(record + kLengthAt, GetU32(record + kLengthAt) + 4));
}

void JournalWriter::BeginGroup() noexcept {
    if (m_GroupDepth++ == 0)
        m_GroupStart = m_End;
}

void JournalWriter::EndGroup() noexcept {
    if (--m_GroupDepth > 0)
        return;
    if (m_File && m_End > m_GroupStart)
        Seal(m_GroupStart);
}

char* JournalWriter::PutTimes(char* at, std::uint8_t* flags, ItemTimes times) noexcept {
    at = PutSigned(at, Delta(times.begin_ns, m_LastTime));
    m_LastTime = times.begin_ns;
    if (times.end_ns == -1) {
        *flags |= kEndOpen;
    } else if (times.end_ns != times.begin_ns) {
        *flags |= kEndExplicit;
        at = PutSigned(at, Delta(times.end_ns, times.begin_ns));
    }
    return at;
}

void JournalWriter::WriteItemAdded(int idx) noexcept {
    const LogItem& item = m_pReport->GetItem(idx);
    const LogItemAccess::ItemFields fields = LogItemAccess::FieldsOf(item);
    // The compact record holds what a plain addition leaves; anything else
    // is written whole.
    if (fields.report != m_pReport || fields.idx != idx || fields.parentIdx < -1 ||
        fields.parentIdx >= idx || fields.errorCount != 0 || fields.warningCount != 0) {
        WriteItemState(idx);
        return;
    }
    char* at = Begin(kItemFieldsMax + item.GetDescr().size());
    if (at == nullptr)
        return;
    std::uint8_t* flags = reinterpret_cast<std::uint8_t*>(at++);
    *flags = 0;
    at = PutVarint(at, static_cast<std::uint64_t>(idx - fields.parentIdx));
    if (FitsInOneByte(item)) {
        *flags |= kPackedValues;
        *at++ = static_cast<char>(item.GetType() | item.GetStatus() << 4 | item.GetSaved() << 6);
    } else {
        at = PutSigned(at, item.GetType());
        at = PutSigned(at, item.GetStatus());
        at = PutSigned(at, item.GetSaved());
    }
    at = PutTimes(at, flags, m_pReport->GetItemTimes(idx));
    at = PutText(at, item.GetDescr());
    Commit(ITEM_ADDED, at);
    m_LastAddedIdx = idx;
}

void JournalWriter::WriteItemState(int position) noexcept {
    const LogItem& item = m_pReport->GetItem(position);
    const LogItemAccess::ItemFields fields = LogItemAccess::FieldsOf(item);
    char* at = Begin(kItemFieldsMax + item.GetDescr().size());
    if (at == nullptr)
        return;
    at = PutSigned(at, position);
    at = PutSigned(at, fields.parentIdx);
    at = PutSigned(at, fields.idx);
    at = PutSigned(at, fields.type);
    at = PutSigned(at, fields.status);
    at = PutSigned(at, fields.saved);
    at = PutSigned(at, fields.errorCount);
    at = PutSigned(at, fields.warningCount);
    *at++ = static_cast<char>(fields.report == m_pReport ? OWNER_THIS
                              : fields.report == nullptr ? OWNER_NONE
                                                         : OWNER_OTHER);
    std::uint8_t* flags = reinterpret_cast<std::uint8_t*>(at++);
    *flags = 0;
    at = PutTimes(at, flags, m_pReport->GetItemTimes(position));
    at = PutText(at, item.GetDescr());
    Commit(ITEM_STATE, at);
}

void JournalWriter::WriteCursor() noexcept {
    if (char* at = Begin(kMaxVarint))
        Commit(CURSOR, PutSigned(at, m_pReport->GetCurrentItemIndex()));
}

void JournalWriter::WriteEmpty(Kind kind) noexcept {
    if (char* at = Begin(0))
        Commit(kind, at);
}

void JournalWriter::WriteSnapshot() noexcept {
    WriteEmpty(SNAPSHOT_BEGIN);
    WriteItemState(-1);
    for (int idx = 0; idx < m_pReport->GetItemCount() && m_File; ++idx)
        WriteItemAdded(idx);
    WriteCursor();
    WriteEmpty(SNAPSHOT_END);
}

void JournalWriter::Sync() noexcept {
    if (!m_File)
        return;
    if (const std::error_code error = m_File->Sync())
        Fail(error);
}

void JournalWriter::ItemAdded(int idx) noexcept {
    WriteItemAdded(idx);
}

void JournalWriter::ItemOpened(int idx) noexcept {
    if (!m_File)
        return;
    if (m_LastAdded != 0 && m_LastAddedIdx == idx) {
        // The item was added by this same call: mark its record opened. Should
        // the process die between the two writes, the record no longer checks
        // and is dropped as the torn end, which leaves the state before the
        // call.
        char* record = m_File->Data() + m_LastAdded;
        record[kKindAt + 1] = static_cast<char>(record[kKindAt + 1] | kOpened);
        Seal(m_LastAdded);
        return;
    }
    if (char* at = Begin(kMaxVarint))
        Commit(ITEM_OPENED, PutSigned(at, idx));
}

void JournalWriter::ItemClosed(int idx) noexcept {
    char* at = Begin(3 * kMaxVarint);
    if (at == nullptr)
        return;
    const std::int64_t end = m_pReport->GetItemTimes(idx).end_ns;
    at = PutSigned(at, idx);
    at = PutSigned(at, Delta(end, m_LastTime));
    m_LastTime = end;
    at = PutSigned(at, m_pReport->GetCurrentItemIndex());
    Commit(ITEM_CLOSED, at);
}

void JournalWriter::ItemChanged(int position) noexcept {
    // An item the journal has not seen yet is written when it is added.
    if (position < m_pReport->GetItemCount())
        WriteItemState(position);
}

void JournalWriter::TimesChanged(int idx) noexcept {
    char* at = Begin(3 * kMaxVarint + 1);
    if (at == nullptr)
        return;
    at = PutSigned(at, idx);
    std::uint8_t* flags = reinterpret_cast<std::uint8_t*>(at++);
    *flags = 0;
    at = PutTimes(at, flags, m_pReport->GetItemTimes(idx));
    Commit(TIMES, at);
}

void JournalWriter::Cleared() noexcept {
    WriteEmpty(CLEARED);
}

void JournalWriter::Refreshed(int position, int top) noexcept {
    char* at = Begin(2 * kMaxVarint);
    if (at == nullptr)
        return;
    at = PutSigned(at, position);
    at = PutSigned(at, top);
    Commit(REFRESHED, at);
}

void JournalWriter::Replaced() noexcept {
    WriteSnapshot();
}
