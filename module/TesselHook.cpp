// The hook into the companion library: while hooked, each of its warnings
// and errors becomes a message below this report's open item.
#include "report/RunJournal.h"

#include <boost/bind/bind.hpp>

bool RunJournal::HookToTesselDll(bool hook) {
    if (!hook) {
        delete m_pHookReport; // ends the hook: no callback runs after this
        m_pHookReport = nullptr;
        return true;
    }
    if (m_pHookReport != nullptr)
        return true;
    using namespace boost::placeholders;
    TesselDll::HookReport::Callback callback =
        boost::bind(&RunJournal::TesselDllReportCallback, this, _1, _2);
    m_pHookReport = new TesselDll::HookReport(callback);
    return true;
}

void RunJournal::TesselDllReportCallback(TesselDll::HookReport::Level level, const char* text) {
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
