// The report's journal members: starting, stopping and syncing the journal.
#include "journal/detail/ReportJournal.h"
#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportLock.h"

void RunJournal::StartJournal(const std::string& path) {
    const ReportLock lock(*this);
    // A journal records texts as they are logged: the texts still unmade are
    // made now, and while the journal lasts every text is made as it is logged.
    MakeDeferredTexts();
    // Throws, and leaves no file, when the file or its snapshot cannot be
    // written: then nothing changed.
    std::unique_ptr<runjournal::journal::ReportJournal> journal =
        runjournal::journal::CreateReportJournal(
            path, GetLibraryVersion(),
            [this](runjournal::journal::ReportJournal& to) { WriteSnapshot(to); });
    EndJournal();
    m_pJournal = journal.release();
    m_JournalError.clear();
}

void RunJournal::StopJournal() {
    const ReportLock lock(*this);
    EndJournal();
}

void RunJournal::SyncJournal() {
    const ReportLock lock(*this);
    if (m_pJournal != nullptr)
        m_pJournal->Sync();
}

std::error_code RunJournal::JournalError() const {
    const ReportLock lock(*this);
    return m_pJournal != nullptr ? m_pJournal->Error() : m_JournalError;
}
