// Helpers for the tests of the C interface: an owning handle, reports built
// through the interface from the shared fixtures, and a snapshot of
// everything the interface shows of a report.
#pragma once

#include "capi/runjournal.h"
#include "views/OMFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct ReportDeleter {
    void operator()(rj_report* report) const { rj_report_destroy(report); }
};
using ReportPtr = std::unique_ptr<rj_report, ReportDeleter>;

struct ExportDeleter {
    void operator()(rj_export* exp) const { rj_export_release(exp); }
};
using ExportPtr = std::unique_ptr<rj_export, ExportDeleter>;

inline ReportPtr MakeReport(const char* descr) {
    rj_report* report = nullptr;
    EXPECT_EQ(RJ_OK, rj_report_create(descr, &report));
    return ReportPtr(report);
}

// A report holding the items of `source` (not its root), added through the
// C interface with their own parent indices.
inline ReportPtr CopyThroughC(RunJournal& source) {
    ReportPtr report = MakeReport(source.GetItem(-1).GetDescr().c_str());
    const std::vector<ItemRow> rows = RowsOf(source);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const ItemRow& row = rows[i];
        std::int32_t idx = -2;
        EXPECT_EQ(RJ_OK, rj_report_add_item(report.get(), row.parent, row.descr.c_str(), row.type,
                                            row.status, row.saved, &idx));
        EXPECT_EQ(static_cast<std::int32_t>(i) - 1, idx);
    }
    return report;
}

inline ReportPtr NightlyRunThroughC() {
    RunJournal source("Nightly run");
    BuildNightlyRun(source);
    return CopyThroughC(source);
}

inline std::string RecordBytes(const rj_record& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

inline std::int32_t CountOf(const rj_report* report) {
    std::int32_t count = -1;
    EXPECT_EQ(RJ_OK, rj_report_item_count(report, &count));
    return count;
}

inline rj_record RecordOf(const rj_report* report, std::int32_t idx) {
    rj_record record;
    EXPECT_EQ(RJ_OK, rj_report_get_record(report, idx, &record)) << "index " << idx;
    return record;
}

inline std::string DescrOf(const rj_record& record) {
    return std::string(record.m_Descr, strnlen(record.m_Descr, sizeof record.m_Descr));
}

inline std::string TextFormOf(const rj_report* report, std::int32_t idx, std::int32_t minStatus,
                              std::int32_t depth) {
    std::size_t size = 0;
    EXPECT_EQ(RJ_BUFFER_TOO_SHORT,
              rj_report_text_form(report, idx, minStatus, depth, nullptr, 0, &size));
    std::vector<char> buffer(size);
    EXPECT_EQ(RJ_OK,
              rj_report_text_form(report, idx, minStatus, depth, buffer.data(), size, &size));
    EXPECT_EQ(size, buffer.size());
    EXPECT_EQ('\0', buffer.back());
    return std::string(buffer.data());
}

// Everything the C interface shows of a report: its counts, cursor, records
// and text form.
struct Snapshot {
    std::int32_t count = -1;
    std::int32_t current = -2;
    std::vector<std::string> records; // the root first
    std::string text;

    explicit Snapshot(const rj_report* report) {
        EXPECT_EQ(RJ_OK, rj_report_item_count(report, &count));
        EXPECT_EQ(RJ_OK, rj_report_current_index(report, &current));
        for (std::int32_t i = RJ_ROOT_INDEX; i < count; ++i)
            records.push_back(RecordBytes(RecordOf(report, i)));
        text = TextFormOf(report, RJ_ROOT_INDEX, RJ_ITEM_INFO, 0);
    }
    bool operator==(const Snapshot& other) const {
        return count == other.count && current == other.current && records == other.records &&
               text == other.text;
    }
};
