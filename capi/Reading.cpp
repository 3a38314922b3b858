// The C interface's readers: the roll-up, one item as a record, an item's
// times, and the text form and a whole description into the caller's buffer
// (the text form also in memory of the library's own).
#include "capi/detail/Handle.h"
#include "views/NetRecords.h"

#include <cstdlib>
#include <cstring>

namespace {

// Gives the size `length` bytes and a NUL need, and copies them into the
// caller's buffer when it holds them all.
rj_status CopyOut(const char* text, std::size_t length, char* buffer, std::size_t buffer_size,
                  std::size_t* out_size) {
    *out_size = length + 1;
    if (buffer_size < length + 1)
        return RJ_BUFFER_TOO_SHORT;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return RJ_OK;
}

} // namespace

rj_status rj_report_refresh(rj_report* report, std::int32_t idx) {
    if (report == nullptr)
        return RJ_BAD_ARGUMENT;
    return GuardedOn(report, [&] {
        report->m_Report.GetItem(idx).Refresh();
        return RJ_OK;
    });
}

rj_status rj_report_get_record(const rj_report* report, std::int32_t idx, rj_record* out_record) {
    if (report == nullptr || out_record == nullptr)
        return RJ_BAD_ARGUMENT;
    return GuardedOn(report, [&] {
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
    return GuardedOn(report, [&] {
        CString text;
        ReportOf(report).GetItem(idx).GetTextForm(text, AsStatus(min_status), depth);
        // Descriptions enter the text form up to their first NUL, so the
        // text holds none of its own.
        return CopyOut(text.GetString(), static_cast<std::size_t>(text.GetLength()), buffer,
                       buffer_size, out_size);
    });
}

rj_status rj_report_text_form_alloc(const rj_report* report, std::int32_t idx,
                                    std::int32_t min_status, std::int32_t depth, char** out_text,
                                    std::size_t* out_length) {
    if (report == nullptr || out_text == nullptr || out_length == nullptr)
        return RJ_BAD_ARGUMENT;
    return GuardedOn(report, [&] {
        CString text;
        ReportOf(report).GetItem(idx).GetTextForm(text, AsStatus(min_status), depth);
        const std::size_t length = static_cast<std::size_t>(text.GetLength());
        char* copy = static_cast<char*>(std::malloc(length + 1));
        if (copy == nullptr)
            return RJ_OUT_OF_MEMORY;
        std::memcpy(copy, text.GetString(), length + 1);
        *out_text = copy;
        *out_length = length;
        return RJ_OK;
    });
}

rj_status rj_text_free(char* text) {
    std::free(text);
    return RJ_OK;
}

rj_status rj_report_get_descr(const rj_report* report, std::int32_t idx, char* buffer,
                              std::size_t buffer_size, std::size_t* out_size) {
    if (report == nullptr || out_size == nullptr || (buffer == nullptr && buffer_size != 0))
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        // An item keeps the bytes up to the first NUL of what it was given.
        const std::string& descr = ReportOf(report).GetItem(idx).GetDescr();
        return CopyOut(descr.data(), descr.size(), buffer, buffer_size, out_size);
    });
}
