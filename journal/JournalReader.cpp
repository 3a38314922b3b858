#include "journal/detail/JournalReader.h"

#include "journal/detail/JournalFormat.h"
#include "report/detail/LogItemAccess.h"

#include <cstring>
#include <limits>
#include <memory>

using namespace journal;

JournalFormatError::JournalFormatError(const std::string& path, std::int64_t offset,
                                       const std::string& fault)
    : std::runtime_error(path + ": at byte " + std::to_string(offset) + ": " + fault), m_Path(path),
      m_Offset(offset), m_Fault(fault) {}

namespace {

// A record's payload, read field by field; any field that runs past the
// end or does not fit makes the record malformed.
class Fields {
public:
    Fields(const char* begin, const char* end) : m_At(begin), m_End(end) {}

    bool Ok() const { return m_Ok; }
    std::uint8_t Byte() {
        if (m_At == m_End)
            return Bad();
        return static_cast<std::uint8_t>(*m_At++);
    }
    std::uint64_t Varint() {
        std::uint64_t value = 0;
        if (!runjournal::GetVarint(m_At, m_End, value))
            return Bad();
        return value;
    }
    std::int64_t Signed() { return UnZigZag(Varint()); }
    std::int32_t Int32() {
        const std::int64_t value = Signed();
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(Bad());
        return static_cast<std::int32_t>(value);
    }
    std::string Rest() {
        std::string text(m_At, m_End);
        m_At = m_End;
        return text;
    }
    bool AtEnd() const { return m_At == m_End; }

private:
    std::uint8_t Bad() {
        m_Ok = false;
        m_At = m_End;
        return 0;
    }

    const char* m_At;
    const char* m_End;
    bool m_Ok = true;
};

class Replay {
public:
    Replay(RunJournal& report, std::int64_t start) : m_Result(report), m_LastTime(start) {}

    // Applies one checked record; the fault when it cannot be applied.
    std::string Apply(std::uint8_t kind, Fields& in);
    bool InSnapshot() const { return m_Staging != nullptr; }

private:
    RunJournal& Target() { return m_Staging ? *m_Staging : m_Result; }
    ItemTimes ReadTimes(Fields& in, std::uint8_t flags);
    std::string ItemAdded(Fields& in);
    std::string ItemState(Fields& in);
    std::string Refreshed(Fields& in);

    RunJournal& m_Result;
    std::unique_ptr<RunJournal> m_Staging; // a snapshot being read
    std::int64_t m_LastTime;
};

ItemTimes Replay::ReadTimes(Fields& in, std::uint8_t flags) {
    ItemTimes times;
    times.begin_ns = AddDelta(m_LastTime, in.Signed());
    m_LastTime = times.begin_ns;
    if (flags & kEndOpen)
        times.end_ns = -1;
    else if (flags & kEndExplicit)
        times.end_ns = AddDelta(times.begin_ns, in.Signed());
    else
        times.end_ns = times.begin_ns;
    return times;
}

std::string Replay::ItemAdded(Fields& in) {
    RunJournal& report = Target();
    const std::int32_t idx = report.GetItemCount();
    if (idx == std::numeric_limits<std::int32_t>::max())
        return "more items than an index can name";
    const std::uint8_t flags = in.Byte();
    const std::uint64_t distance = in.Varint();
    LogItemAccess::ItemFields fields{&report,       0, idx, LogItem::UNKNOWN, LogItem::INFO,
                                     LogItem::NONE, 0, 0};
    if (flags & kPackedValues) {
        const std::uint8_t values = in.Byte();
        fields.type = static_cast<LogItem::Type>(values & 15);
        fields.status = static_cast<LogItem::Status>(values >> 4 & 3);
        fields.saved = static_cast<LogItem::Saved>(values >> 6);
    } else {
        fields.type = static_cast<LogItem::Type>(in.Int32());
        fields.status = static_cast<LogItem::Status>(in.Int32());
        fields.saved = static_cast<LogItem::Saved>(in.Int32());
    }
    ItemTimes times = ReadTimes(in, flags);
    if (!in.Ok())
        return "an item record ends early";
    if (distance < 1 || distance > static_cast<std::uint64_t>(idx) + 1)
        return "an added item names a parent outside the report";
    fields.parentIdx = static_cast<std::int32_t>(idx - static_cast<std::int64_t>(distance));
    if (flags & kOpened)
        times.end_ns = -1;
    LogItemAccess::Append(report, fields, in.Rest(), times);
    if (flags & kOpened)
        LogItemAccess::SetCursor(report, idx);
    return {};
}

std::string Replay::ItemState(Fields& in) {
    RunJournal& report = Target();
    const std::int32_t position = in.Int32();
    LogItemAccess::ItemFields fields;
    fields.parentIdx = in.Int32();
    fields.idx = in.Int32();
    fields.type = static_cast<LogItem::Type>(in.Int32());
    fields.status = static_cast<LogItem::Status>(in.Int32());
    fields.saved = static_cast<LogItem::Saved>(in.Int32());
    fields.errorCount = in.Int32();
    fields.warningCount = in.Int32();
    const std::uint8_t owner = in.Byte();
    // An item that named another report names this one now: that report
    // is not in the journal.
    fields.report = owner == OWNER_NONE ? nullptr : &report;
    const std::uint8_t flags = in.Byte();
    const ItemTimes times = ReadTimes(in, flags);
    if (!in.Ok() || owner > OWNER_OTHER)
        return "an item state record is malformed";
    const int count = report.GetItemCount();
    if (position < -1 || position > count)
        return "an item state names no item";
    if (position == count) {
        if (count == std::numeric_limits<std::int32_t>::max())
            return "more items than an index can name";
        if (fields.parentIdx < -1 || fields.parentIdx >= count)
            return "an item names a parent outside the report";
        LogItemAccess::Append(report, fields, in.Rest(), times);
        return {};
    }
    LogItemAccess::SetFields(report.GetItem(position), fields, in.Rest());
    LogItemAccess::SetTimes(report, position, times);
    return {};
}

std::string Replay::Refreshed(Fields& in) {
    RunJournal& report = Target();
    const std::int32_t position = in.Int32();
    const std::int32_t top = in.Int32();
    if (!in.Ok() || !in.AtEnd())
        return "a refresh record is malformed";
    if (position < LogItemAccess::kNotStored || position >= report.GetItemCount())
        return "a refresh names no item";
    // Refresh follows parent indices into the item array; a journal whose
    // items name parents outside it was not written by a refresh that ran.
    const ItemArray& items = LogItemAccess::Items(report);
    for (int i = 0; i < report.GetItemCount(); ++i) {
        const std::int32_t parent = LogItemAccess::ParentIdx(items[i]);
        if (parent < -1 || parent >= report.GetItemCount())
            return "a refresh of items whose parents lie outside the report";
    }
    if (position == LogItemAccess::kNotStored) {
        // It ran on a copy: a copy of the root in its place rolls up the
        // same items.
        LogItem copy = report.GetItem(-1);
        LogItemAccess::ItemFields fields = LogItemAccess::FieldsOf(copy);
        fields.report = &report;
        fields.idx = top;
        LogItemAccess::SetFields(copy, fields, copy.GetDescr());
        copy.Refresh();
    } else {
        report.GetItem(position).Refresh();
    }
    return {};
}

std::string Replay::Apply(std::uint8_t kind, Fields& in) {
    RunJournal& report = Target();
    switch (kind) {
    case ITEM_ADDED:
        return ItemAdded(in);
    case ITEM_STATE:
        return ItemState(in);
    case ITEM_OPENED: {
        const std::int32_t idx = in.Int32();
        if (!in.Ok() || !in.AtEnd() || idx < 0 || idx >= report.GetItemCount())
            return "an opened item is no item";
        LogItemAccess::SetCursor(report, idx);
        ItemTimes times = report.GetItemTimes(idx);
        times.end_ns = -1;
        LogItemAccess::SetTimes(report, idx, times);
        return {};
    }
    case ITEM_CLOSED: {
        const std::int32_t idx = in.Int32();
        const std::int64_t end = AddDelta(m_LastTime, in.Signed());
        const std::int32_t cursor = in.Int32();
        if (!in.Ok() || !in.AtEnd() || idx < 0 || idx >= report.GetItemCount() || cursor < -1 ||
            cursor >= report.GetItemCount())
            return "a closed item or the cursor is no item";
        m_LastTime = end;
        ItemTimes times = report.GetItemTimes(idx);
        times.end_ns = end;
        LogItemAccess::SetTimes(report, idx, times);
        LogItemAccess::SetCursor(report, cursor);
        return {};
    }
    case CURSOR: {
        const std::int32_t cursor = in.Int32();
        if (!in.Ok() || !in.AtEnd() || cursor < -1 || cursor >= report.GetItemCount())
            return "the cursor is no item";
        LogItemAccess::SetCursor(report, cursor);
        return {};
    }
    case CLEARED:
        report.Clear();
        return {};
    case REFRESHED:
        return Refreshed(in);
    case TIMES: {
        const std::int32_t idx = in.Int32();
        const std::uint8_t flags = in.Byte();
        const ItemTimes times = ReadTimes(in, flags);
        if (!in.Ok() || !in.AtEnd() || idx < -1 || idx >= report.GetItemCount())
            return "a times record names no item";
        LogItemAccess::SetTimes(report, idx, times);
        return {};
    }
    case SNAPSHOT_BEGIN:
        if (m_Staging)
            return "a snapshot begins inside a snapshot";
        m_Staging = std::make_unique<RunJournal>();
        return {};
    case SNAPSHOT_END:
        if (!m_Staging)
            return "a snapshot ends that did not begin";
        m_Result = std::move(*m_Staging);
        m_Staging.reset();
        return {};
    default:
        return "unknown record kind " + std::to_string(kind);
    }
}

// Whether every byte of [begin, end) is zero.
bool AllZero(const char* begin, const char* end) {
    for (; begin != end; ++begin) {
        if (*begin != 0)
            return false;
    }
    return true;
}

// The end of the bytes that are not zero fill.
const char* EndOfData(const char* begin, const char* end) {
    while (end != begin && end[-1] == 0)
        --end;
    return end;
}

} // namespace

RunJournal ReadJournal(const char* data, std::size_t size, const std::string& path,
                       JournalLoadInfo* info) {
    JournalLoadInfo local;
    JournalLoadInfo& out = info != nullptr ? *info : local;
    const bool salvage = out.salvage;
    out = JournalLoadInfo();
    out.salvage = salvage;

    if (size < kHeaderSize || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        throw JournalFormatError(path, 0, "not a journal (no journal header)");
    if (GetU32(data + kHeaderChecksumAt) != Checksum(data, kHeaderChecksumAt))
        throw JournalFormatError(path, 0, "the journal header is damaged");
    out.format_version = GetU32(data + kFormatVersionAt);
    const std::uint32_t oldestReader = GetU32(data + kOldestReaderAt);
    if (oldestReader > kFormatVersion)
        throw JournalFormatError(path, static_cast<std::int64_t>(kOldestReaderAt),
                                 "format version " + std::to_string(out.format_version) +
                                     " needs a reader of version " + std::to_string(oldestReader) +
                                     "; this library reads version " +
                                     std::to_string(kFormatVersion));
    out.start_ns = GetI64(data + kStartAt);
    const char* version = data + kLibraryVersionAt;
    out.library_version.assign(version, strnlen(version, kLibraryVersionSize));

    RunJournal report;
    // Until the first snapshot is read whole, the report is an empty one
    // begun when the journal was.
    LogItemAccess::SetTimes(report, -1, {out.start_ns, -1});
    Replay replay(report, out.start_ns);
    const char* const end = data + size;
    const char* at = data + kHeaderSize;
    auto damaged = [&](const char* where, const std::string& fault) {
        if (!salvage)
            throw JournalFormatError(path, where - data, fault);
        out.damaged_offset = where - data;
    };
    for (;;) {
        const std::size_t left = static_cast<std::size_t>(end - at);
        if (left == 0)
            break;
        if (left < kFrameSize) {
            // A frame cut short by the end of the file: the torn end.
            out.torn_bytes = static_cast<std::uint64_t>(EndOfData(at, end) - at);
            break;
        }
        const std::uint32_t length = GetU32(at + kLengthAt);
        if (length == 0) {
            // The end of what was written. Bytes after it belong to a record
            // whose frame was never written: the torn end.
            out.torn_bytes = static_cast<std::uint64_t>(EndOfData(at, end) - at);
            break;
        }
        const bool complete = length <= left - kFrameSize;
        const std::uint32_t checksum = GetU32(at + kChecksumAt);
        if (!complete || checksum != Checksum(at + kLengthAt, length + 4u)) {
            // The torn end a crash leaves: a record cut off by the end of
            // the file, one whose checksum was never written (it opens the
            // records of a call that did not return, which follow it), or
            // the last record, half on disk. A record that fails its check
            // before more data was damaged later.
            if (!complete || checksum == 0 || AllZero(at + kFrameSize + length, end))
                out.torn_bytes = static_cast<std::uint64_t>(EndOfData(at, end) - at);
            else
                damaged(at, "a record's checksum does not match");
            break;
        }
        const auto kind = static_cast<std::uint8_t>(at[kKindAt]);
        if (kind == END) {
            ++out.records;
            out.ended_cleanly = true;
            at += kFrameSize + length;
            if (!AllZero(at, end))
                damaged(at, "data after the end mark");
            break;
        }
        if (kind < kFirstSkippableKind) {
            Fields fields(at + kKindAt + 1, at + kFrameSize + length);
            const std::string fault = replay.Apply(kind, fields);
            if (!fault.empty()) {
                damaged(at, fault);
                break;
            }
        }
        ++out.records;
        at += kFrameSize + length;
    }
    // A snapshot cut off by the end leaves the report as it was before it.
    return report;
}
