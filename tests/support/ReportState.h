// A full copy of a report's visible state, for comparing a report before and
// after an operation with what that operation should have left behind. Used
// by the hardening tests and the fuzz targets.
#pragma once

#include "report/RunJournal.h"

#include <cstdint>
#include <string>
#include <vector>

struct ItemState {
    const RunJournal* report;
    std::int32_t parentIdx;
    std::int32_t idx;
    LogItem::Type type;
    LogItem::Status status;
    LogItem::Saved saved;
    std::int32_t errorCount;
    std::int32_t warningCount;
    std::string descr;

    bool operator==(const ItemState& other) const;
    bool operator!=(const ItemState& other) const { return !(*this == other); }
};

struct ReportState {
    ItemState root;
    std::vector<ItemState> items; // position i holds the item with index i
    int cursor;

    bool operator==(const ReportState& other) const;
    bool operator!=(const ReportState& other) const { return !(*this == other); }

    // The item with index `idx`; -1 gives the root.
    ItemState& At(int idx) { return idx < 0 ? root : items[static_cast<std::size_t>(idx)]; }
    const ItemState& At(int idx) const {
        return idx < 0 ? root : items[static_cast<std::size_t>(idx)];
    }
    // Appends an item as the report's plain AddItem does; returns its index.
    int Append(int parentIdx, const std::string& descr, LogItem::Type type, LogItem::Status status,
               LogItem::Saved saved);
    // Names `report` as the owner of the root and every item.
    void OwnedBy(const RunJournal* report);
};

std::string Describe(const ItemState& item);

ItemState StateOf(const LogItem& item);
ReportState StateOf(RunJournal& report);

// "" when the two states are equal, else their first difference.
std::string FirstDifference(const ReportState& expected, const ReportState& actual);

// "" when the report keeps its invariants, else the first one it breaks: item
// i has index i and names the report, its parent lies in -1 .. i - 1; the
// root has index and parent -1 and names the report; the cursor is -1 or an
// item's index.
std::string BrokenInvariant(RunJournal& report);
