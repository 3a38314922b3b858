// JournalObserver: hands the report's changes to its journal as values
// (not installed).
//
// The report tells its observer what changed by position; this reads the
// changed values from the report (the observer's own report, under the
// report's lock) and hands them to the journal, which never sees the report.
#pragma once

#include "journal/detail/ReportJournal.h"
#include "report/detail/ReportObserver.h"

#include <memory>
#include <string>

class JournalObserver final : public ReportObserver {
public:
    // Creates the journal at `path` with the report as it stands. Throws
    // std::filesystem::filesystem_error; then no file is left.
    JournalObserver(const RunJournal& report, const std::string& path);

    void Sync() noexcept { m_Journal->Sync(); }

    void ItemAdded(int idx) noexcept override;
    void ItemOpened(int idx) noexcept override { m_Journal->ItemOpened(idx); }
    void ItemClosed(int idx) noexcept override;
    void ItemChanged(int position) noexcept override;
    void ValueChanged(int position, Value what) noexcept override;
    void TimesChanged(int idx) noexcept override;
    void FieldSet(int position, std::string_view key,
                  const runjournal::FieldValue& value) noexcept override;
    void Cleared() noexcept override { m_Journal->Cleared(); }
    void Refreshed(int position, int top) noexcept override;
    void Replaced() noexcept override { WriteSnapshot(*m_Journal); }
    void Moved(const RunJournal& to) noexcept override { m_pReport = &to; }
    void BeginGroup() noexcept override { m_Journal->BeginGroup(); }
    void EndGroup() noexcept override { m_Journal->EndGroup(); }
    std::error_code Error() const noexcept override { return m_Journal->Error(); }

private:
    void WriteSnapshot(runjournal::journal::ReportJournal& journal) const noexcept;

    const RunJournal* m_pReport;
    std::unique_ptr<runjournal::journal::ReportJournal> m_Journal;
};
