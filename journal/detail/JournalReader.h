// Reading a journal: its records decoded into values, handed to a sink
// that rebuilds the report (not installed). The framing is RecordReader's.
#pragma once

#include "journal/JournalLoadInfo.h"
#include "journal/detail/RecordReader.h"
#include "journal/detail/ReportJournal.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace runjournal::journal {

// What a record says, as values. Each call returns the fault that keeps the
// record from applying to the report being rebuilt, or an empty string.
class RecordSink {
public:
    // A plain addition below the item `distance` places before it.
    struct Added {
        std::uint64_t distance;
        std::int32_t type, status, saved;
        Times times;
        bool opened; // the cursor moves onto it
    };
    // The whole state of the item at `position` (the count: appended).
    struct State {
        std::int32_t position, parentIdx, idx;
        std::int32_t type, status, saved, errorCount, warningCount;
        bool ownerNone; // it names no report
        Times times;
    };

    virtual ~RecordSink() = default;
    // `descr` is only valid during the call.
    virtual std::string ItemAdded(const Added& item, std::string_view descr) = 0;
    virtual std::string ItemState(const State& item, std::string_view descr) = 0;
    virtual std::string ItemOpened(std::int32_t idx) = 0;
    virtual std::string ItemClosed(std::int32_t idx, std::int64_t endNs, std::int32_t cursor) = 0;
    virtual std::string Cursor(std::int32_t cursor) = 0;
    virtual std::string Cleared() = 0;
    virtual std::string Refreshed(std::int32_t position, std::int32_t top) = 0;
    virtual std::string TimesSet(std::int32_t position, Times times) = 0;
    virtual std::string SnapshotBegin() = 0;
    virtual std::string SnapshotEnd() = 0;
    virtual std::string FieldSet(std::int32_t position, std::uint8_t field, std::int32_t value) = 0;
    virtual std::string DescrSet(std::int32_t position, std::string_view descr) = 0;
    // `key` and a text value are only valid during the call.
    virtual std::string ItemFieldSet(std::int32_t position, std::string_view key,
                                     const FieldData& value) = 0;
};

// Reads the journal from `source` into `sink`, filling `info`. Throws
// JournalFormatError naming `path` as RunJournal::LoadJournal does.
void ReadJournal(ByteSource& source, const std::string& path, RecordSink& sink,
                 JournalLoadInfo& info);

} // namespace runjournal::journal
