// Reports shared by several tests.
#pragma once

#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"

#include <string>
#include <vector>

// One item of a report to build: its parent index and what AddItem takes.
struct ItemRow {
    int parent;
    LogItem::Type type;
    LogItem::Status status;
    LogItem::Saved saved;
    std::string descr;
};

// Adds the rows in order with AddItem and their own parent indices.
inline void AddRows(RunJournal& report, const std::vector<ItemRow>& rows) {
    for (const ItemRow& row : rows)
        report.AddItem(row.parent, row.descr, row.type, row.status, row.saved);
}

// The "Night batch" report: the worked example of the roll-up and the text form.
inline void BuildNightBatch(RunJournal& report) {
    AddRows(report,
            {
                {-1, LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE, "Import"},
                {0, LogItem::FILE, LogItem::INFO, LogItem::SAVED, "shirt.dat"},
                {-1, LogItem::MODEL, LogItem::INFO, LogItem::NOT_SAVED, "Blouse"},
                {1, LogItem::MESSAGE, LogItem::WARNING, LogItem::NONE, "Seam allowance missing"},
                {0, LogItem::MESSAGE, LogItem::INFO, LogItem::NONE, "2 files read"},
                {2, LogItem::NOTCH_TABLE, LogItem::INFO, LogItem::NONE, "NT-3"},
                {2, LogItem::MESSAGE, LogItem::FATAL, LogItem::NONE, "Rule table not found"},
            });
}

// Reaches LogItem's protected members for tests.
struct LogItemProbe : LogItem {
    using LogItem::m_IdCounter;
    using LogItem::ROOT_ITEM_IDX;
    LogItemProbe(const std::string& descr, Type type, Status status, Saved saved)
        : LogItem(nullptr, descr, type, status, saved) {}
    // An item that belongs to no report.
    static LogItem Detached(const std::string& descr, Type type, Status status, Saved saved) {
        return LogItemProbe(descr, type, status, saved);
    }
};
