// The C interface's messages.
#include "capi/detail/Handle.h"

namespace {

// The three calls below differ only in the status they pass, so the null checks and the
// translation of exceptions are kept here once.
rj_status AddMessage(rj_report* report, const char* text, LogItem::Status status,
                     std::int32_t type) {
    if (report == nullptr || text == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        report->m_Report.AddMsg(text, status, AsType(type));
        return RJ_OK;
    });
}

} // namespace

rj_status rj_report_info(rj_report* report, const char* text, std::int32_t type) {
    return AddMessage(report, text, LogItem::INFO, type);
}

rj_status rj_report_warning(rj_report* report, const char* text, std::int32_t type) {
    return AddMessage(report, text, LogItem::WARNING, type);
}

// An error is recorded under the status FATAL; the library's name for it differs from this call's.
rj_status rj_report_error(rj_report* report, const char* text, std::int32_t type) {
    return AddMessage(report, text, LogItem::FATAL, type);
}
