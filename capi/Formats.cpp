// The C interface's exchange formats: writing a report in each, reading the
// JSON form back.
#include "capi/detail/FileStream.h"
#include "capi/detail/Handle.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

namespace {

// The version is read through strnlen, so a caller's array filled to its last byte without a NUL
// is not read past its end.
JournalLoadInfo FromC(const rj_journal_load_info& c) {
    JournalLoadInfo info;
    info.ended_cleanly = c.ended_cleanly != 0;
    info.records = c.records;
    info.torn_bytes = c.torn_bytes;
    info.damaged_offset = c.damaged_offset;
    info.format_version = c.format_version;
    info.library_version.assign(c.library_version,
                                strnlen(c.library_version, sizeof c.library_version));
    info.start_ns = c.start_ns;
    return info;
}

void ToC(const JournalLoadInfo& info, rj_journal_load_info& c) {
    c.records = info.records;
    c.torn_bytes = info.torn_bytes;
    c.damaged_offset = info.damaged_offset;
    c.start_ns = info.start_ns;
    c.salvage = 0;
    c.ended_cleanly = info.ended_cleanly ? 1 : 0;
    c.format_version = info.format_version;
    c.reserved = 0;
    // The array is cleared first and at most its size less one byte is copied, so a longer version
    // is cut and the last byte stays a NUL.
    std::memset(c.library_version, 0, sizeof c.library_version);
    std::memcpy(c.library_version, info.library_version.data(),
                std::min(info.library_version.size(), sizeof c.library_version - 1));
}

// Relies on the JSON and trace formats having the lowest and the highest value; a new format
// outside that range would be refused.
bool KnownFormat(std::int32_t format) {
    return format >= RJ_FORMAT_JSON && format <= RJ_FORMAT_TRACE;
}

// The switch has no default, so callers check the number with KnownFormat before they come here;
// an unlisted one would write nothing and still give RJ_OK.
rj_status Write(const RunJournal& report, std::int32_t format, const rj_journal_load_info* journal,
                std::ostream& out) {
    std::optional<JournalLoadInfo> info;
    if (journal != nullptr)
        info = FromC(*journal);
    // Points into the local info, or is null when the caller gave no journal details.
    const JournalLoadInfo* origin = info ? &*info : nullptr;
    switch (format) {
    case RJ_FORMAT_JSON:
        runjournal::WriteJson(out, report, origin);
        break;
    case RJ_FORMAT_JUNIT:
        runjournal::WriteJUnit(out, report);
        break;
    case RJ_FORMAT_OTLP:
        runjournal::WriteOtlp(out, report, origin);
        break;
    case RJ_FORMAT_TRACE:
        runjournal::WriteTraceEvents(out, report);
        break;
    }
    // Bytes still buffered go out before the state is tested, so that a late write failure counts
    // too.
    out.flush();
    return out ? RJ_OK : RJ_IO_ERROR;
}

} // namespace

rj_status rj_report_write(const rj_report* report, std::int32_t format,
                          const rj_journal_load_info* journal, FILE* out) {
    if (report == nullptr || out == nullptr || !KnownFormat(format))
        return RJ_BAD_ARGUMENT;
    return Guarded([&]() -> rj_status {
        FileStream stream(out);
        return Write(ReportOf(report), format, journal, stream);
    });
}

rj_status rj_report_write_path(const rj_report* report, std::int32_t format,
                               const rj_journal_load_info* journal, const char* path) {
    if (report == nullptr || path == nullptr || !KnownFormat(format))
        return RJ_BAD_ARGUMENT;
    return Guarded([&]() -> rj_status {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file)
            return RJ_IO_ERROR;
        const rj_status status = Write(ReportOf(report), format, journal, file);
        // The destructor would close the file without reporting a failure, so it is closed here
        // and the state tested once more; an earlier error status is kept.
        file.close();
        return status == RJ_OK && !file ? RJ_IO_ERROR : status;
    });
}

rj_status rj_report_read_json(const char* path, rj_journal_load_info* journal,
                              rj_report** out_report) {
    if (path == nullptr || out_report == nullptr)
        return RJ_BAD_ARGUMENT;
    return Guarded([&]() -> rj_status {
        JournalLoadInfo info;
        // A document that cannot be read throws here, before journal or out_report is touched.
        auto report = std::make_unique<rj_report>(runjournal::ReadJsonFile(path, &info));
        if (journal != nullptr)
            ToC(info, *journal);
        *out_report = report.release();
        return RJ_OK;
    });
}
