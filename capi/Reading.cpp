// The C interface's readers: the roll-up, one item as a record, an item's
// times and the text form into the caller's buffer.
#include "capi/Handle.h"
#include "views/NetRecords.h"

#include <cstring>

rj_status rj_report_refresh(rj_report* report, std::int32_t idx) {
    if (report == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        report->m_Report.GetItem(idx).Refresh();
        return RJ_OK;
    });
}

rj_status rj_report_get_record(const rj_report* report, std::int32_t idx, rj_record* out_record) {
    if (report == nullptr || out_record == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        _NET_LogItem record;
        record.Set(ReportOf(report).GetItem(idx));
        std::memcpy(out_record, &record, sizeof *out_record);
        return RJ_OK;
    });
}

rj_status rj_item_times(const rj_report* report, std::int32_t idx, std::int64_t* out_begin_ns,
                        std::int64_t* out_end_ns) {
    if (report == nullptr || out_begin_ns == nullptr || out_end_ns == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        const ItemTimes times = report->m_Report.GetItemTimes(idx);
        *out_begin_ns = times.begin_ns;
        *out_end_ns = times.end_ns;
        return RJ_OK;
    });
}

rj_status rj_report_text_form(const rj_report* report, std::int32_t idx, std::int32_t min_status,
                              std::int32_t depth, char* buffer, std::size_t buffer_size,
                              std::size_t* out_size) {
    if (report == nullptr || out_size == nullptr || (buffer == nullptr && buffer_size != 0))
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        CString text;
        ReportOf(report).GetItem(idx).GetTextForm(text, AsStatus(min_status), depth);
        // Descriptions enter the text form up to their first NUL, so the
        // text holds none of its own.
        const std::size_t length = static_cast<std::size_t>(text.GetLength());
        *out_size = length + 1;
        if (buffer_size < length + 1)
            return RJ_BUFFER_TOO_SHORT;
        std::memcpy(buffer, text.GetString(), length + 1);
        return RJ_OK;
    });
}
