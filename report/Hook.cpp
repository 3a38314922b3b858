// The hook into the companion library: while hooked, each of its warnings
// and errors becomes a message below this report's open item.
#include "report/RunJournal.h"
#include "report/detail/ReportLock.h"

#include <boost/bind/bind.hpp>

bool RunJournal::HookToTesselDll(bool hook) {
    // No lock here: ending the hook waits for running companion reports,
    // which wait for the lock.
    if (!hook) {
        delete m_pHookReport.load(); // ends the hook: no callback runs after this
        m_pHookReport.store(nullptr);
        return true;
    }
    if (m_pHookReport.load() != nullptr)
        return true;
    using namespace boost::placeholders;
    TesselDll::HookReport::Callback callback =
        boost::bind(&RunJournal::TesselDllReportCallback, this, _1, _2);
    m_pHookReport.store(new TesselDll::HookReport(callback));
    return true;
}

void RunJournal::TesselDllReportCallback(TesselDll::HookReport::Level level, const char* text) {
    // On the companion library's thread: the lock is taken whether or not
    // the hook is set yet, so every operation below runs under it.
    const ReportLock::Always lock(*this);
    switch (level) {
    case TesselDll::HookReport::LEVEL_WARNING:
        Warning(CString(text), LogItem::UNKNOWN);
        break;
    case TesselDll::HookReport::LEVEL_ERROR:
        Error(CString(text), LogItem::UNKNOWN);
        break;
    default:
        break;
    }
}
