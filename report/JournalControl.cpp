// The report's journal members: starting, stopping and syncing the journal.
#include "report/detail/JournalObserver.h"
#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportLock.h"
#include "report/RunJournal.h"

void RunJournal::StartJournal(const std::string& path) {
    const ReportLock lock(*this);
    auto observer = std::make_unique<JournalObserver>(*this, path); // throws: nothing changed
    Observe(observer.release());
    m_JournalError.clear();
}

void RunJournal::StopJournal() {
    const ReportLock lock(*this);
    StopObserving();
}

void RunJournal::SyncJournal() {
    const ReportLock lock(*this);
    if (m_pObserver != nullptr)
        static_cast<JournalObserver*>(m_pObserver)->Sync();
}

std::error_code RunJournal::JournalError() const {
    const ReportLock lock(*this);
    return m_pObserver != nullptr ? m_pObserver->Error() : m_JournalError;
}
