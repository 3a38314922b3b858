/*
 * Turns the bytes of a journal back into calls on a RecordSink. ReadJournal takes records one at a
 * time from a RecordReader, wraps the payload in a Fields cursor and hands it to a single Decoder,
 * which picks the layout by record kind. An empty string from the decoder or the sink means
 * success; other text describes the fault and ends the loop. One Decoder serves the whole journal
 * because times are stored as differences from an earlier time, so records must be decoded in
 * order with none skipped.
 */
#include "journal/detail/JournalReader.h"

#include "journal/detail/JournalFormat.h"

#include <cstring>
#include <limits>

using namespace journal;

// The message joins the parts, as in "a.jnl: at byte 40: a refresh record is malformed"; each part
// is also kept on its own.
JournalFormatError::JournalFormatError(const std::string& path, std::int64_t offset,
                                       const std::string& fault)
    : std::runtime_error(path + ": at byte " + std::to_string(offset) + ": " + fault), m_Path(path),
      m_Offset(offset), m_Fault(fault) {}

namespace runjournal::journal {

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
        // The encoding can carry 64 bits, so a value such as 2147483648 is refused here instead of
        // being cut down to a negative index.
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(Bad());
        return static_cast<std::int32_t>(value);
    }
    // The next `length` bytes.
    std::string_view Text(std::uint64_t length) {
        // Checked against the bytes left before the pointer moves: with 5 bytes left, a length of
        // 9 fails, and a huge length cannot push m_At past m_End.
        if (length > static_cast<std::uint64_t>(m_End - m_At)) {
            Bad();
            return {};
        }
        // The view points into the payload and copies nothing, so it is good only while the
        // record's bytes are.
        std::string_view text(m_At, static_cast<std::size_t>(length));
        m_At += length;
        return text;
    }
    std::uint64_t U64() {
        if (m_End - m_At < 8)
            return Bad();
        const std::uint64_t value = GetU64(m_At);
        m_At += 8;
        return value;
    }
    std::string_view Rest() {
        std::string_view text(m_At, static_cast<std::size_t>(m_End - m_At));
        m_At = m_End;
        return text;
    }
    bool AtEnd() const { return m_At == m_End; }

private:
    // Failure is sticky: m_Ok stays false and the cursor jumps to the end, so callers can read a
    // run of fields, getting zeros, and test Ok() once afterwards. Until that test, a zero may be
    // a real value or a failed read.
    std::uint8_t Bad() {
        m_Ok = false;
        m_At = m_End;
        return 0;
    }

    const char* m_At;
    const char* m_End;
    bool m_Ok = true;
};

// Decodes record payloads into values; keeps the time that times are
// written as differences from.
class Decoder {
public:
    Decoder(RecordSink& sink, std::int64_t start) : m_Sink(sink), m_LastTime(start) {}
    std::string Apply(std::uint8_t kind, Fields& in);

private:
    Times ReadTimes(Fields& in, std::uint8_t flags);
    std::string ItemAdded(Fields& in);
    std::string ItemState(Fields& in);

    RecordSink& m_Sink;
    // Must change at the same records and to the same values as m_LastTime in JournalWriter, or
    // later times decode wrongly.
    std::int64_t m_LastTime;
};

// The begin is relative to m_LastTime, the end to the begin, and only the begin is carried
// forward. With m_LastTime 1000 and stored differences 50 and 20, the item runs from 1050 to 1070
// and the next record counts from 1050. Without an end flag no second difference is stored and the
// end equals the begin.
Times Decoder::ReadTimes(Fields& in, std::uint8_t flags) {
    Times times;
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

std::string Decoder::ItemAdded(Fields& in) {
    RecordSink::Added item;
    const std::uint8_t flags = in.Byte();
    item.distance = in.Varint();
    if (flags & kPackedValues) {
        // Type takes the low four bits, status the next two, saved the top two: 149 gives type 5,
        // status 1, saved 2.
        const std::uint8_t values = in.Byte();
        item.type = values & 15;
        item.status = values >> 4 & 3;
        item.saved = values >> 6;
    } else {
        item.type = in.Int32();
        item.status = in.Int32();
        item.saved = in.Int32();
    }
    item.times = ReadTimes(in, flags);
    if (!in.Ok())
        return "an item record ends early";
    // The writer may set kOpened on a record already written, leaving its end as it was. ReadTimes
    // therefore still consumes a stored end, and only then is it replaced by -1, the mark of an
    // open item.
    item.opened = (flags & kOpened) != 0;
    if (item.opened)
        item.times.end_ns = -1;
    return m_Sink.ItemAdded(item, in.Rest());
}

std::string Decoder::ItemState(Fields& in) {
    RecordSink::State item;
    item.position = in.Int32();
    item.parentIdx = in.Int32();
    item.idx = in.Int32();
    item.type = in.Int32();
    item.status = in.Int32();
    item.saved = in.Int32();
    item.errorCount = in.Int32();
    item.warningCount = in.Int32();
    const std::uint8_t owner = in.Byte();
    item.ownerNone = owner == OWNER_NONE;
    const std::uint8_t flags = in.Byte();
    item.times = ReadTimes(in, flags);
    if (!in.Ok() || owner > OWNER_OTHER)
        return "an item state record is malformed";
    return m_Sink.ItemState(item, in.Rest());
}

std::string Decoder::Apply(std::uint8_t kind, Fields& in) {
    switch (kind) {
    case ITEM_ADDED:
        return ItemAdded(in);
    case ITEM_STATE:
        return ItemState(in);
    case ITEM_OPENED: {
        const std::int32_t idx = in.Int32();
        if (!in.Ok() || !in.AtEnd())
            return "an opened item is no item";
        return m_Sink.ItemOpened(idx);
    }
    case ITEM_CLOSED: {
        const std::int32_t idx = in.Int32();
        const std::int64_t end = AddDelta(m_LastTime, in.Signed());
        const std::int32_t cursor = in.Int32();
        if (!in.Ok() || !in.AtEnd())
            return "a closed item or the cursor is no item";
        // Moved on only once the whole record has proved sound; the next time is measured from
        // this end.
        m_LastTime = end;
        return m_Sink.ItemClosed(idx, end, cursor);
    }
    case CURSOR: {
        const std::int32_t cursor = in.Int32();
        if (!in.Ok() || !in.AtEnd())
            return "the cursor is no item";
        return m_Sink.Cursor(cursor);
    }
    case CLEARED:
        return m_Sink.Cleared();
    case REFRESHED: {
        // The writer puts -2 here for a refresh made on a copy, and otherwise the same value as
        // top.
        const std::int32_t position = in.Int32();
        const std::int32_t top = in.Int32();
        if (!in.Ok() || !in.AtEnd())
            return "a refresh record is malformed";
        return m_Sink.Refreshed(position, top);
    }
    case TIMES: {
        const std::int32_t idx = in.Int32();
        const std::uint8_t flags = in.Byte();
        const Times times = ReadTimes(in, flags);
        if (!in.Ok() || !in.AtEnd())
            return "a times record names no item";
        return m_Sink.TimesSet(idx, times);
    }
    case SNAPSHOT_BEGIN:
        return m_Sink.SnapshotBegin();
    case SNAPSHOT_END:
        return m_Sink.SnapshotEnd();
    case FIELD_SET: {
        const std::int32_t position = in.Int32();
        const std::uint8_t field = in.Byte();
        const std::int32_t value = in.Int32();
        if (!in.Ok() || !in.AtEnd() || field < FIELD_TYPE || field > FIELD_SAVED)
            return "a field record is malformed";
        return m_Sink.FieldSet(position, field, value);
    }
    case DESCR_SET: {
        const std::int32_t position = in.Int32();
        if (!in.Ok())
            return "a description record is malformed";
        return m_Sink.DescrSet(position, in.Rest());
    }
    case ITEM_FIELD: {
        const std::int32_t position = in.Int32();
        const std::uint64_t keyLength = in.Varint();
        const std::string_view key = in.Text(keyLength);
        // Reading the kind byte past the end yields 0 with Ok() false, so the record is refused
        // whichever branch 0 leads to.
        FieldData value{in.Byte(), 0, 0.0, {}};
        switch (value.kind) {
        case VALUE_INTEGER:
        case VALUE_BOOLEAN:
            value.integer = in.Signed();
            if (value.kind == VALUE_BOOLEAN && value.integer != 0 && value.integer != 1)
                return "a field record is malformed";
            break;
        case VALUE_REAL: {
            const std::uint64_t bits = in.U64();
            // Copying the bits restores the exact double, with no conversion of its value.
            std::memcpy(&value.real, &bits, sizeof bits);
            break;
        }
        case VALUE_TEXT:
            value.text = in.Rest();
            break;
        default:
            return "a field record has a value of unknown kind";
        }
        // A text value takes all remaining bytes, so the AtEnd test matters for the other kinds,
        // where leftover bytes mean damage.
        if (!in.Ok() || !in.AtEnd())
            return "a field record is malformed";
        return m_Sink.ItemFieldSet(position, key, value);
    }
    default:
        return "unknown record kind " + std::to_string(kind);
    }
}

} // namespace

void ReadJournal(ByteSource& source, const std::string& path, RecordSink& sink,
                 JournalLoadInfo& info) {
    // The caller's salvage choice is input, the rest of info is output: it survives the reset
    // while results of an earlier load do not.
    const bool salvage = info.salvage;
    info = JournalLoadInfo();
    info.salvage = salvage;
    RecordReader records(source, path, info);
    // Built after the RecordReader, which is given info first; the reset above has wiped any
    // earlier start_ns.
    Decoder decoder(sink, info.start_ns);
    Record record;
    while (records.Next(record)) {
        Fields fields(record.payload, record.payload + record.size);
        const std::string fault = decoder.Apply(record.kind, fields);
        if (!fault.empty()) {
            records.Damaged(record, fault);
            break;
        }
        // Counts only records that were applied; a faulty one leaves the loop before this.
        ++info.records;
    }
}

} // namespace runjournal::journal
