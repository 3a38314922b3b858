/*
 * Encodes changes to a report as compact journal records. Most methods ask m_Records for room with
 * Begin, passing an upper bound on the payload, write fields through the returned pointer and hand
 * the end to Commit; a null pointer means the change is not recorded. Field order and flags must
 * match what Decoder reads. Times are written as differences from m_LastTime, which runs across
 * records. CreateReportJournal has a snapshot of the report written first, before the journal is
 * handed over for later changes.
 */
#include "journal/detail/JournalWriter.h"

#include "platform/detail/WallClock.h"

#include <cstring>
#include <filesystem>

using namespace journal;

namespace runjournal::journal {

namespace {

// The most an item record takes besides its description.
const std::size_t kItemFieldsMax = 12 * kMaxVarint + 2;

// The unsigned casts also rule out negatives: -1 becomes 4294967295 and fails the test, so such
// values take the long form.
bool FitsInOneByte(std::int32_t type, std::int32_t status, std::int32_t saved) {
    return static_cast<std::uint32_t>(type) < 16 && static_cast<std::uint32_t>(status) < 4 &&
           static_cast<std::uint32_t>(saved) < 4;
}

// Writes neither length nor terminator. The reader takes the rest of the payload as the text, so
// it has to be the last field.
char* PutText(char* at, const std::string& text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

} // namespace

// The start time given to m_Records is also the base of the first difference. Members are
// initialized in declaration order, so m_LastTime must stay declared before m_Records.
JournalWriter::JournalWriter(const std::string& path, const char* libraryVersion,
                             std::size_t longFrom)
    : m_LastTime(WallClockNow()), m_Records(path, m_LastTime, libraryVersion, longFrom) {}

// Adds its bits to a flags byte that the caller has already placed and zeroed, since the end's
// form is known only here. An end of -1 or one equal to the begin costs no further bytes. With
// m_LastTime 1000, times 1050 to 1070 are stored as 50 and 20, and m_LastTime becomes 1050.
char* JournalWriter::PutTimes(char* at, std::uint8_t* flags, Times times) noexcept {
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

void JournalWriter::ItemAdded(std::int32_t idx, std::int32_t parentIdx, std::int32_t type,
                              std::int32_t status, std::int32_t saved, const std::string& descr,
                              Times times) noexcept {
    char* at = m_Records.Begin(kItemFieldsMax + descr.size());
    // Returning before PutTimes keeps m_LastTime at the last time really written, so later
    // differences still decode.
    if (at == nullptr)
        return;
    std::uint8_t* flags = reinterpret_cast<std::uint8_t*>(at++);
    *flags = 0;
    // The distance back to the parent is stored, not the index: item 7 under item 3 gives 4, item
    // 0 under the root at -1 gives 1. Widening first keeps the subtraction from overflowing.
    at = PutVarint(at, static_cast<std::uint64_t>(std::int64_t(idx) - parentIdx));
    if (FitsInOneByte(type, status, saved)) {
        *flags |= kPackedValues;
        *at++ = static_cast<char>(type | status << 4 | saved << 6);
    } else {
        at = PutSigned(at, type);
        at = PutSigned(at, status);
        at = PutSigned(at, saved);
    }
    at = PutTimes(at, flags, times);
    at = PutText(at, descr);
    m_Records.Commit(ITEM_ADDED, at);
    // Lets ItemOpened recognize that the newest record belongs to the item being opened.
    m_LastAddedIdx = idx;
}

// Stores everything about an item, including its position, index and counts, for cases the compact
// record cannot express.
void JournalWriter::WriteItemState(std::int32_t position, const JournalItem& item) noexcept {
    char* at = m_Records.Begin(kItemFieldsMax + item.descr->size());
    if (at == nullptr)
        return;
    at = PutSigned(at, position);
    at = PutSigned(at, item.parentIdx);
    at = PutSigned(at, item.idx);
    at = PutSigned(at, item.type);
    at = PutSigned(at, item.status);
    at = PutSigned(at, item.saved);
    at = PutSigned(at, item.errorCount);
    at = PutSigned(at, item.warningCount);
    *at++ = static_cast<char>(OWNER_THIS); // a stored item names its own report
    std::uint8_t* flags = reinterpret_cast<std::uint8_t*>(at++);
    *flags = 0;
    at = PutTimes(at, flags, item.times);
    at = PutText(at, *item.descr);
    m_Records.Commit(ITEM_STATE, at);
}

void JournalWriter::SnapshotBegin() noexcept {
    m_Records.WriteEmpty(SNAPSHOT_BEGIN);
    // The root comes first and has position -1; the items follow from 0.
    m_SnapshotNext = -1;
}

void JournalWriter::SnapshotItem(const JournalItem& item) noexcept {
    // Positions count up with each call, so items must arrive in index order. Item 3 with parent 1
    // and zero counts goes out compactly; the root, at -1, is written whole, as is an item with a
    // nonzero count.
    const std::int32_t position = m_SnapshotNext++;
    // The compact record holds what a plain addition leaves; anything else
    // is written whole.
    if (position >= 0 && item.idx == position && item.parentIdx >= -1 &&
        item.parentIdx < position && item.errorCount == 0 && item.warningCount == 0)
        ItemAdded(position, item.parentIdx, item.type, item.status, item.saved, *item.descr,
                  item.times);
    else
        WriteItemState(position, item);
}

void JournalWriter::SnapshotEnd(std::int32_t cursor) noexcept {
    // The cursor goes before the end marker so that it belongs to the snapshot.
    if (char* at = m_Records.Begin(kMaxVarint))
        m_Records.Commit(CURSOR, PutSigned(at, cursor));
    m_Records.WriteEmpty(SNAPSHOT_END);
}

void JournalWriter::ItemOpened(std::int32_t idx) noexcept {
    // ItemAdded puts the flags byte first, so added[0] is that byte. The end flags stay untouched,
    // as the decoder overrides the end for an opened item. If another record came in between, a
    // separate ITEM_OPENED record is written below.
    if (char* added = m_Records.Newest(ITEM_ADDED); added != nullptr && m_LastAddedIdx == idx) {
        // The item was added by this same call: mark its record opened. Should
        // the process die between the two writes, the record no longer checks
        // and is dropped as the torn end, which leaves the state before the
        // call.
        added[0] = static_cast<char>(added[0] | kOpened);
        m_Records.ResealNewest();
        return;
    }
    if (char* at = m_Records.Begin(kMaxVarint))
        m_Records.Commit(ITEM_OPENED, PutSigned(at, idx));
}

void JournalWriter::ItemClosed(std::int32_t idx, std::int64_t endNs,
                               std::int32_t cursorAfter) noexcept {
    char* at = m_Records.Begin(3 * kMaxVarint);
    if (at == nullptr)
        return;
    at = PutSigned(at, idx);
    at = PutSigned(at, Delta(endNs, m_LastTime));
    // The next difference counts from this end: after a close at 1300, an item beginning at 1310
    // stores 10. Decoder does the same for ITEM_CLOSED.
    m_LastTime = endNs;
    at = PutSigned(at, cursorAfter);
    m_Records.Commit(ITEM_CLOSED, at);
}

void JournalWriter::DescrSet(std::int32_t position, const std::string& descr) noexcept {
    char* at = m_Records.Begin(kMaxVarint + descr.size());
    if (at == nullptr)
        return;
    at = PutSigned(at, position);
    m_Records.Commit(DESCR_SET, PutText(at, descr));
}

void JournalWriter::WriteFieldSet(std::int32_t position, std::uint8_t field,
                                  std::int32_t value) noexcept {
    char* at = m_Records.Begin(2 * kMaxVarint + 1);
    if (at == nullptr)
        return;
    at = PutSigned(at, position);
    *at++ = static_cast<char>(field);
    m_Records.Commit(FIELD_SET, PutSigned(at, value));
}

void JournalWriter::ItemFieldSet(std::int32_t position, std::string_view key,
                                 const FieldData& value) noexcept {
    const std::size_t textBytes = value.kind == VALUE_TEXT ? value.text.size() : 0;
    // Three varints cover the position, the key length and an integer value; the 1 is the kind
    // byte and the 8 a real. The bound may exceed what is used, since Commit gets the actual end.
    char* at = m_Records.Begin(3 * kMaxVarint + key.size() + 1 + 8 + textBytes);
    if (at == nullptr)
        return;
    at = PutSigned(at, position);
    at = PutVarint(at, key.size());
    std::memcpy(at, key.data(), key.size());
    at += key.size();
    *at++ = static_cast<char>(value.kind);
    switch (value.kind) {
    case VALUE_REAL: {
        std::uint64_t bits;
        // Keeps the double's exact bits, which the reader copies back the same way.
        std::memcpy(&bits, &value.real, sizeof bits);
        PutU64(at, bits);
        at += 8;
        break;
    }
    case VALUE_TEXT:
        std::memcpy(at, value.text.data(), value.text.size());
        at += value.text.size();
        break;
    default: // VALUE_INTEGER, VALUE_BOOLEAN
        at = PutSigned(at, value.integer);
        break;
    }
    m_Records.Commit(ITEM_FIELD, at);
}

void JournalWriter::TypeSet(std::int32_t position, std::int32_t type) noexcept {
    WriteFieldSet(position, FIELD_TYPE, type);
}

void JournalWriter::StatusSet(std::int32_t position, std::int32_t status) noexcept {
    WriteFieldSet(position, FIELD_STATUS, status);
}

void JournalWriter::SavedSet(std::int32_t position, std::int32_t saved) noexcept {
    WriteFieldSet(position, FIELD_SAVED, saved);
}

void JournalWriter::ItemAssigned(const JournalItem& item) noexcept {
    WriteItemState(item.idx, item);
}

void JournalWriter::TimesSet(std::int32_t position, Times times) noexcept {
    char* at = m_Records.Begin(3 * kMaxVarint + 1);
    if (at == nullptr)
        return;
    at = PutSigned(at, position);
    std::uint8_t* flags = reinterpret_cast<std::uint8_t*>(at++);
    *flags = 0;
    at = PutTimes(at, flags, times);
    m_Records.Commit(TIMES, at);
}

void JournalWriter::Cleared() noexcept {
    m_Records.WriteEmpty(CLEARED);
}

void JournalWriter::Refreshed(std::int32_t top, bool onCopy) noexcept {
    char* at = m_Records.Begin(2 * kMaxVarint);
    if (at == nullptr)
        return;
    // For top 5 this stores 5 and 5, or -2 and 5 when the refresh ran on a copy.
    at = PutSigned(at, onCopy ? -2 : top);
    at = PutSigned(at, top);
    m_Records.Commit(REFRESHED, at);
}

// Returns a journal only once its snapshot is complete. If the callback throws, the journal is
// discarded and the exception passes on unchanged.
std::unique_ptr<ReportJournal>
CreateReportJournal(const std::string& path, const char* libraryVersion,
                    const std::function<void(ReportJournal&)>& writeSnapshot) {
    auto writer = std::make_unique<JournalWriter>(path, libraryVersion);
    try {
        writeSnapshot(*writer);
    } catch (...) {
        writer->Discard(path);
        throw;
    }
    // The writing methods are noexcept and return nothing, so a failure during the snapshot shows
    // up only here; it becomes an exception after the journal is discarded.
    if (const std::error_code error = writer->Error()) {
        writer->Discard(path);
        throw std::filesystem::filesystem_error("cannot write the journal", path, error);
    }
    return writer;
}

} // namespace runjournal::journal
