// ChangeGroup: marks the changes one public call makes to a report as one,
// for the report's journal (not installed).
#pragma once

#include "report/detail/LogItemAccess.h"

class ChangeGroup {
public:
    explicit ChangeGroup(RunJournal& report)
        : m_Report(report), m_pJournal(LogItemAccess::Journal(report)) {
        if (m_pJournal != nullptr)
            m_pJournal->BeginGroup();
    }
    ~ChangeGroup() {
        if (m_pJournal != nullptr && LogItemAccess::Journal(m_Report) == m_pJournal)
            m_pJournal->EndGroup();
    }
    ChangeGroup(const ChangeGroup&) = delete;
    ChangeGroup& operator=(const ChangeGroup&) = delete;

private:
    RunJournal& m_Report;
    runjournal::journal::ReportJournal* m_pJournal;
};
