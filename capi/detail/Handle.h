// What the C interface's handles and values stand for, and the translation
// of the library's exceptions into status codes (not installed).
#pragma once

#include "capi/runjournal.h"
#include "formats/Exports.h"
#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportLock.h"

#include <cstdint>
#include <filesystem>
#include <ios>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

struct rj_report {
    explicit rj_report(const std::string& descr) : m_Report(descr) {}
    explicit rj_report(RunJournal&& report) : m_Report(std::move(report)) {}
    RunJournal m_Report;
};

// Values pass the C interface as int32_t; each enumeration holds any of them.
inline LogItem::Type AsType(std::int32_t type) {
    return static_cast<LogItem::Type>(type);
}
inline LogItem::Status AsStatus(std::int32_t status) {
    return static_cast<LogItem::Status>(status);
}
inline LogItem::Saved AsSaved(std::int32_t saved) {
    return static_cast<LogItem::Saved>(saved);
}

// Runs `body` and gives its status; an exception becomes the status that
// names it, so that none crosses the C interface.
template <typename Body> rj_status Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::out_of_range&) {
        return RJ_BAD_INDEX;
    } catch (const std::filesystem::filesystem_error&) {
        return RJ_IO_ERROR;
    } catch (const JournalFormatError&) {
        return RJ_BAD_JOURNAL;
    } catch (const runjournal::JsonImportError&) {
        return RJ_BAD_DOCUMENT;
    } catch (const std::ios_base::failure&) {
        return RJ_IO_ERROR;
    } catch (const std::bad_alloc&) {
        return RJ_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
        return RJ_OUT_OF_MEMORY;
    } catch (...) {
        return RJ_FAILED;
    }
}

// Guarded, holding the report's lock for the whole call, for calls made of
// several of the report's operations, so that no companion report comes in
// between them.
template <typename Body> rj_status GuardedOn(const rj_report* report, Body&& body) noexcept {
    return Guarded([&] {
        const ReportLock lock(report->m_Report);
        return body();
    });
}

// The report a read-only call reads.
inline const RunJournal& ReportOf(const rj_report* report) {
    return report->m_Report;
}
