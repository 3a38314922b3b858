// The report's journal members: starting, stopping and syncing the writer.
#include "journal/detail/JournalWriter.h"
#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportLock.h"

void RunJournal::StartJournal(const std::string& path) {
    const ReportLock lock(*this);
    auto writer = std::make_unique<JournalWriter>(*this, path); // throws: nothing changed
    Observe(writer.release());
    m_JournalError.clear();
}

void RunJournal::StopJournal() {
    const ReportLock lock(*this);
    StopObserving();
}

void RunJournal::SyncJournal() {
    const ReportLock lock(*this);
    if (m_pObserver != nullptr)
        static_cast<JournalWriter*>(m_pObserver)->Sync();
}

std::error_code RunJournal::JournalError() const {
    const ReportLock lock(*this);
    return m_pObserver != nullptr ? m_pObserver->Error() : m_JournalError;
}
