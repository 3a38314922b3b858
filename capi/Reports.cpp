// The C interface's reports: making and freeing them, adding, opening and
// closing items, clearing, and the counts and cursor.
#include "capi/detail/Handle.h"

// The caller owns the new report and frees it with rj_report_destroy. If the constructor throws,
// out_report keeps its old value.
rj_status rj_report_create(const char* descr, rj_report** out_report) {
    if (descr == nullptr || out_report == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        *out_report = new rj_report(descr);
        return RJ_OK;
    });
}

// Deleting null does nothing, so a null report gives RJ_OK too.
rj_status rj_report_destroy(rj_report* report) {
    delete report;
    return RJ_OK;
}

// The parent may be the root or an item that exists already: with three items, 2 is accepted and 3
// is refused.
rj_status rj_report_add_item(rj_report* report, std::int32_t parent_idx, const char* descr,
                             std::int32_t type, std::int32_t status, std::int32_t saved,
                             std::int32_t* out_idx) {
    if (report == nullptr || descr == nullptr)
        return RJ_BAD_ARGUMENT;
    // The shortening path of AddItem ignores the parent; a bad parent is
    // refused on every path, so that a refused call never adds anything.
    if (parent_idx < RJ_ROOT_INDEX || parent_idx >= report->m_Report.GetItemCount())
        return RJ_BAD_INDEX;
    // The item comes back as a reference, and its index is read only after AddItem has returned;
    // the lock held over both keeps other locked calls from coming in between.
    return GuardedOn(report, [&] {
        const LogItem& item = report->m_Report.AddItem(parent_idx, descr, AsType(type),
                                                       AsStatus(status), AsSaved(saved));
        if (out_idx != nullptr)
            *out_idx = LogItemAccess::Idx(item);
        return RJ_OK;
    });
}

rj_status rj_report_open_item(rj_report* report, const char* descr, std::int32_t type,
                              std::int32_t status, std::int32_t saved, std::int32_t* out_idx) {
    if (report == nullptr || descr == nullptr)
        return RJ_BAD_ARGUMENT;
    return GuardedOn(report, [&] {
        const LogItem& item =
            report->m_Report.OpenItem(descr, AsType(type), AsStatus(status), AsSaved(saved));
        // The index may go unasked for, by a null out_idx.
        if (out_idx != nullptr)
            *out_idx = LogItemAccess::Idx(item);
        return RJ_OK;
    });
}

// A false from CloseItem is no failure: the status is still RJ_OK, and out_closed, if given, gets
// 0.
rj_status rj_report_close_item(rj_report* report, std::int32_t* out_closed) {
    if (report == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        const bool closed = report->m_Report.CloseItem();
        if (out_closed != nullptr)
            *out_closed = closed ? 1 : 0;
        return RJ_OK;
    });
}

// The handle itself stays valid and is still to be freed with rj_report_destroy.
rj_status rj_report_clear(rj_report* report) {
    if (report == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        report->m_Report.Clear();
        return RJ_OK;
    });
}

// The count is a snapshot: another thread that adds an item may make it outdated before the caller
// uses it.
rj_status rj_report_item_count(const rj_report* report, std::int32_t* out_count) {
    if (report == nullptr || out_count == nullptr)
        return RJ_BAD_ARGUMENT;
    *out_count = report->m_Report.GetItemCount();
    return RJ_OK;
}

rj_status rj_report_current_index(const rj_report* report, std::int32_t* out_idx) {
    if (report == nullptr || out_idx == nullptr)
        return RJ_BAD_ARGUMENT;
    *out_idx = report->m_Report.GetCurrentItemIndex();
    return RJ_OK;
}
