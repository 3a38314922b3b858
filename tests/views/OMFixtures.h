// The "Nightly run" report: the worked example of the OM version and export.
#pragma once

#include "report/Fixtures.h"

#include <ostream>

inline void BuildNightlyRun(RunJournal& report) {
    using L = LogItem;
    // The first column is the parent's index, and rows count from 0, so the report must be empty
    // and a row inserted in the middle shifts every later parent. The two "batch1" files, "Front"
    // and "FRONT", "Sleeve" and "sleeve", and the two "Done" messages are there to be merged;
    // "extra" is a file below a model, which is left out with "Lost".
    AddRows(report, {
                        {-1, L::ACTIVITY, L::INFO, L::NONE, "Import"},
                        {0, L::FILE, L::INFO, L::NONE, "batch1"},
                        {1, L::STYLE, L::INFO, L::NONE, "Jacket"},
                        {2, L::MODEL, L::INFO, L::NONE, "Front"},
                        {3, L::PIECE, L::INFO, L::NONE, "Sleeve"},
                        {4, L::MESSAGE, L::WARNING, L::NONE, "Rule not found"},
                        {3, L::PIECE, L::INFO, L::NONE, "Collar"},
                        {2, L::MODEL, L::INFO, L::NOT_SAVED, "FRONT"},
                        {7, L::PIECE, L::WARNING, L::NONE, "sleeve"},
                        {1, L::PIECE, L::INFO, L::NONE, "Pocket"},
                        {1, L::MESSAGE, L::INFO, L::NONE, "Done"},
                        {0, L::MESSAGE, L::INFO, L::NONE, "Import finished"},
                        {-1, L::ACTIVITY, L::INFO, L::NONE, "Check"},
                        {12, L::FILE, L::INFO, L::SAVED, "batch1"},
                        {13, L::MODEL, L::INFO, L::NONE, "Back"},
                        {14, L::FILE, L::INFO, L::NONE, "extra"},
                        {15, L::MESSAGE, L::FATAL, L::NONE, "Lost"},
                        {13, L::MESSAGE, L::WARNING, L::NONE, "Done"},
                    });
}

// Every item of a report as rows, the root first with parent -1.
inline std::vector<ItemRow> RowsOf(RunJournal& report) {
    // Item i ends up at position i + 1. Counts are not part of a row, so a change in them alone
    // goes unnoticed by tests that compare rows.
    std::vector<ItemRow> rows;
    for (int i = -1; i < report.GetItemCount(); ++i) {
        LogItem& item = report.GetItem(i);
        rows.push_back({LogItemAccess::ParentIdx(item), item.GetType(), item.GetStatus(),
                        item.GetSaved(), item.GetDescr()});
    }
    return rows;
}

// The descriptions compare in full, with case and any bytes after a zero, which is stricter than
// the matching that CreateOMVersion does.
inline bool operator==(const ItemRow& a, const ItemRow& b) {
    return a.parent == b.parent && a.type == b.type && a.status == b.status && a.saved == b.saved &&
           a.descr == b.descr;
}

// GoogleTest prints rows through this operator when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const ItemRow& row) {
    return os << "{parent " << row.parent << ", type " << row.type << ", status " << row.status
              << ", saved " << row.saved << ", \"" << row.descr << "\"}";
}
