// JournalWriter: the records of a report's changes, encoded from the
// values the report hands over (not installed). The framing is
// RecordWriter's.
#pragma once

#include "journal/detail/RecordWriter.h"
#include "journal/detail/ReportJournal.h"

#include <cstdint>
#include <string>

namespace runjournal::journal {

// Cache-line aligned: it is written on every record, and the writers of
// reports on other threads are often allocated right beside it.
class alignas(64) JournalWriter final : public ReportJournal {
public:
    // Creates the file with its header. Throws
    // std::filesystem::filesystem_error; then no file is left.
    JournalWriter(const std::string& path, const char* libraryVersion,
                  std::size_t longFrom = RecordWriter::kLongFromDefault);

    void SnapshotBegin() noexcept override;
    void SnapshotItem(const JournalItem& item) noexcept override;
    void SnapshotEnd(std::int32_t cursor) noexcept override;
    void ItemAdded(std::int32_t idx, std::int32_t parentIdx, std::int32_t type, std::int32_t status,
                   std::int32_t saved, const std::string& descr, Times times) noexcept override;
    void ItemOpened(std::int32_t idx) noexcept override;
    void ItemClosed(std::int32_t idx, std::int64_t endNs,
                    std::int32_t cursorAfter) noexcept override;
    void DescrSet(std::int32_t position, const std::string& descr) noexcept override;
    void TypeSet(std::int32_t position, std::int32_t type) noexcept override;
    void StatusSet(std::int32_t position, std::int32_t status) noexcept override;
    void SavedSet(std::int32_t position, std::int32_t saved) noexcept override;
    void ItemFieldSet(std::int32_t position, std::string_view key,
                      const FieldData& value) noexcept override;
    void ItemAssigned(const JournalItem& item) noexcept override;
    void TimesSet(std::int32_t position, Times times) noexcept override;
    void Cleared() noexcept override;
    void Refreshed(std::int32_t top, bool onCopy) noexcept override;
    void BeginGroup() noexcept override { m_Records.BeginGroup(); }
    void EndGroup() noexcept override { m_Records.EndGroup(); }
    void Sync() noexcept override { m_Records.Sync(); }
    std::error_code Error() const noexcept override { return m_Records.Error(); }

    void Discard(const std::string& path) noexcept { m_Records.Discard(path); }

private:
    void WriteItemState(std::int32_t position, const JournalItem& item) noexcept;
    void WriteFieldSet(std::int32_t position, std::uint8_t field, std::int32_t value) noexcept;
    char* PutTimes(char* at, std::uint8_t* flags, Times times) noexcept;

    std::int64_t m_LastTime; // times are written as differences from it
    RecordWriter m_Records;
    std::int32_t m_LastAddedIdx = -1; // the item of the newest ITEM_ADDED record
    std::int32_t m_SnapshotNext = 0;  // the position the next snapshot item takes
};

} // namespace runjournal::journal
