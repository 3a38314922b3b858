// ChangeGroup: marks the changes one public call makes to a report as one,
// for the report's observer (not installed).
#pragma once

#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportObserver.h"

class ChangeGroup {
public:
    explicit ChangeGroup(RunJournal& report)
        : m_Report(report), m_pObserver(LogItemAccess::Observer(report)) {
        if (m_pObserver != nullptr)
            m_pObserver->BeginGroup();
    }
    ~ChangeGroup() {
        if (m_pObserver != nullptr && LogItemAccess::Observer(m_Report) == m_pObserver)
            m_pObserver->EndGroup();
    }
    ChangeGroup(const ChangeGroup&) = delete;
    ChangeGroup& operator=(const ChangeGroup&) = delete;

private:
    RunJournal& m_Report;
    ReportObserver* m_pObserver;
};
