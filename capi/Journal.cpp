// The C interface's journal: starting, stopping and syncing it, its error,
// and loading a report from one.
#include "capi/detail/Handle.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

// out_errno may be null, and is written only when a filesystem_error is caught; on success and on
// other failures it keeps the caller's value.
rj_status rj_report_start_journal(rj_report* report, const char* path, std::int32_t* out_errno) {
    if (report == nullptr || path == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&] {
        try {
            report->m_Report.StartJournal(path);
        } catch (const std::filesystem::filesystem_error& e) {
            if (out_errno != nullptr)
                *out_errno = e.code().value();
            // Thrown on to Guarded, which turns it into RJ_IO_ERROR.
            throw;
        }
        return RJ_OK;
    });
}

rj_status rj_report_stop_journal(rj_report* report) {
    if (report == nullptr)
        return RJ_BAD_ARGUMENT;
    report->m_Report.StopJournal();
    return RJ_OK;
}

rj_status rj_report_sync_journal(rj_report* report) {
    if (report == nullptr)
        return RJ_BAD_ARGUMENT;
    report->m_Report.SyncJournal();
    return RJ_OK;
}

// Gives the error's number alone, without its category.
rj_status rj_report_journal_error(const rj_report* report, std::int32_t* out_errno) {
    if (report == nullptr || out_errno == nullptr)
        return RJ_BAD_ARGUMENT;
    *out_errno = report->m_Report.JournalError().value();
    return RJ_OK;
}

// info is read as well as written: its salvage flag goes in, and the findings come back on
// success. A null info loads without salvage.
rj_status rj_journal_load(const char* path, rj_journal_load_info* info, rj_report** out_report) {
    if (path == nullptr || out_report == nullptr)
        return RJ_BAD_ARGUMENT;
    JournalLoadInfo found;
    found.salvage = info != nullptr && info->salvage != 0;
    return Guarded([&] {
        std::unique_ptr<rj_report> report;
        try {
            report = std::make_unique<rj_report>(RunJournal::LoadJournal(path, &found));
        } catch (const JournalFormatError& e) {
            // After a format error the offset is the only finding given back; the rest of info
            // stays as the caller left it.
            if (info != nullptr)
                info->damaged_offset = e.offset();
            throw;
        }
        if (info != nullptr) {
            info->records = found.records;
            info->torn_bytes = found.torn_bytes;
            info->damaged_offset = found.damaged_offset;
            info->start_ns = found.start_ns;
            info->ended_cleanly = found.ended_cleanly ? 1 : 0;
            info->format_version = found.format_version;
            info->reserved = 0;
            std::memset(info->library_version, 0, sizeof info->library_version);
            // At most the array's size less one byte is copied over the zeros, so the version
            // always ends in a NUL, cut short if need be.
            std::memcpy(info->library_version, found.library_version.data(),
                        std::min(found.library_version.size(), sizeof info->library_version - 1));
        }
        *out_report = report.release();
        return RJ_OK;
    });
}
