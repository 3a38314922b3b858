// JournalWriter: records a report's changes in its journal file (not
// installed).
//
// Each record is encoded straight into the file's shared mapping and so is
// in the kernel's hands when the call that made the change returns. A
// record becomes valid when its checksum is written, last; the records of
// one public call that makes several changes become valid together, when
// the checksum of the first of them is written after the last. When the file
// cannot grow, the writer stops at its last whole record and keeps the
// error; the report goes on without it.
#pragma once

#include "journal/detail/JournalFormat.h"
#include "platform/detail/MappedFile.h"
#include "report/ItemTimes.h"
#include "report/detail/ReportObserver.h"

#include <cstdint>
#include <memory>
#include <string>

class JournalWriter final : public ReportObserver {
public:
    // Creates the file and writes the header and the report as it stands.
    // Throws std::filesystem::filesystem_error; then no file is left.
    JournalWriter(const RunJournal& report, const std::string& path);
    ~JournalWriter() override; // the end mark, then the file is closed

    void Sync() noexcept;

    void ItemAdded(int idx) noexcept override;
    void ItemOpened(int idx) noexcept override;
    void ItemClosed(int idx) noexcept override;
    void ItemChanged(int position) noexcept override;
    void TimesChanged(int idx) noexcept override;
    void Cleared() noexcept override;
    void Refreshed(int position, int top) noexcept override;
    void Replaced() noexcept override;
    void Moved(const RunJournal& to) noexcept override { m_pReport = &to; }
    void BeginGroup() noexcept override;
    void EndGroup() noexcept override;
    std::error_code Error() const noexcept override { return m_Error; }

private:
    // Room for a record of up to `payload` bytes after its kind; null once
    // the writer has failed.
    char* Begin(std::size_t payload) noexcept;
    // Frames the record that Begin() started and that ends at `end`.
    void Commit(journal::Kind kind, char* end) noexcept;
    void Fail(std::error_code error) noexcept;
    // Writes the checksum of the record at `offset`, unless it opens the
    // group being written: that one is written when the group ends.
    void Seal(std::size_t offset) noexcept;

    void WriteSnapshot() noexcept;
    void WriteItemAdded(int idx) noexcept;
    void WriteItemState(int position) noexcept;
    void WriteCursor() noexcept;
    void WriteEmpty(journal::Kind kind) noexcept;
    char* PutTimes(char* at, std::uint8_t* flags, ItemTimes times) noexcept;

    const RunJournal* m_pReport;
    std::unique_ptr<MappedFile> m_File;
    std::size_t m_End = journal::kHeaderSize; // where the next record goes
    std::size_t m_LastAdded = 0;              // offset of the newest ITEM_ADDED record, 0 for none
    int m_LastAddedIdx = -1;
    std::int64_t m_LastTime; // times are written as differences from it
    int m_GroupDepth = 0;
    std::size_t m_GroupStart = 0; // offset of the group's first record
    std::error_code m_Error;
};
