// The C interface's hook into the companion library.
#include "capi/detail/Handle.h"

// Passes true to the same method that rj_report_unhook_tessel calls with false, so the two calls
// differ in that flag alone.
rj_status rj_report_hook_tessel(rj_report* report) {
    if (report == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        report->m_Report.HookToTesselDll(true);
        return RJ_OK;
    });
}

rj_status rj_report_unhook_tessel(rj_report* report) {
    if (report == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        report->m_Report.HookToTesselDll(false);
        return RJ_OK;
    });
}
