// The report's journal members: starting, stopping and syncing the writer.
#include "journal/JournalWriter.h"
#include "report/LogItemAccess.h"
#include "report/RunJournal.h"

void RunJournal::StartJournal(const std::string& path) {
    auto writer = std::make_unique<JournalWriter>(*this, path); // throws: nothing changed
    Observe(writer.release());
    m_JournalError.clear();
}

void RunJournal::StopJournal() {
    StopObserving();
}

void RunJournal::SyncJournal() {
    if (m_pObserver != nullptr)
        static_cast<JournalWriter*>(m_pObserver)->Sync();
}

std::error_code RunJournal::JournalError() const {
    return m_pObserver != nullptr ? m_pObserver->Error() : m_JournalError;
}
