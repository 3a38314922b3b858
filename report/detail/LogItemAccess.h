// Field access for the library's own tree walkers (not installed).
//
// LogItem keeps its report pointer, indices and counts to itself; the walkers
// of the report and its views reach them, and the report's item array,
// through this one friend.
#pragma once

#include "journal/detail/ReportJournal.h"
#include "report/LogItem.h"
#include "report/RunJournal.h"
#include "report/detail/BlockArrayImpl.h"
#include "report/detail/FieldTable.h"
#include "report/detail/ItemBlocks.h"

#include <cstdint>
#include <string>
#include <utility>

using ItemArray = runjournal::BlockArray<LogItem>;

struct LogItemAccess {
    // The report the item names: the report of its block, of its root, or
    // what a detached item keeps (null for an item of no report).
    static RunJournal* Report(const LogItem& item) {
        if (item.m_Where < LogItem::kRootItem)
            return runjournal::itemblocks::HeaderOf(&item, item.m_Where).report;
        if (item.m_Where == LogItem::kRootItem)
            return reinterpret_cast<RunJournal*>(static_cast<std::uintptr_t>(item.m_Slot));
        const runjournal::itemblocks::Detached* detached = DetachedOf(item);
        return detached != nullptr ? detached->report : nullptr;
    }
    // The report's fields, null when no item has any.
    static const runjournal::detail::FieldTable* FieldTableOf(const RunJournal& report) {
        return report.m_pFields;
    }
    // The report that stores `item` (as its root or in its array), or null
    // for a copy, whose report pointer may name a report that is gone.
    static RunJournal* StoringReport(const LogItem& item) {
        return item.m_Where != LogItem::kDetached ? Report(item) : nullptr;
    }
    static std::int32_t ParentIdx(const LogItem& item) { return item.m_ParentIdx; }
    static std::int32_t Idx(const LogItem& item) {
        if (item.m_Where < LogItem::kRootItem)
            return static_cast<std::int32_t>(
                runjournal::itemblocks::FirstIndex(item.m_Where) +
                runjournal::itemblocks::PlaceInBlock(&item, item.m_Where));
        if (item.m_Where == LogItem::kRootItem)
            return LogItem::ROOT_ITEM_IDX;
        if ((item.m_Slot & 1) != 0)
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(item.m_Slot >> 1));
        const runjournal::itemblocks::Detached* detached = DetachedOf(item);
        return detached != nullptr ? detached->idx : 0;
    }
    // The record of a detached item, or null when it keeps only its index.
    static runjournal::itemblocks::Detached* DetachedOf(const LogItem& item) {
        return item.m_Where == LogItem::kDetached && (item.m_Slot & 1) == 0
                   ? reinterpret_cast<runjournal::itemblocks::Detached*>(
                         static_cast<std::uintptr_t>(item.m_Slot))
                   : nullptr;
    }
    // The wide values of the report's items, by index.
    static std::unordered_map<std::int32_t, runjournal::itemblocks::WideValues>&
    Wide(RunJournal& report) {
        return report.Extras().wide;
    }
    static std::int32_t& ErrorCount(LogItem& item) { return item.m_ErrorCount; }
    static std::int32_t& WarningCount(LogItem& item) { return item.m_WarningCount; }
    // One value of an item, read and written raw (no lock, no journal).
    template <typename Value, void (LogItem::*Put)(std::int32_t), Value (LogItem::*Get)() const>
    struct ValueRef {
        LogItem& item;
        const ValueRef& operator=(Value value) const {
            (item.*Put)(value);
            return *this;
        }
        operator Value() const { return (item.*Get)(); }
    };
    using StatusRef = ValueRef<LogItem::Status, &LogItem::PutStatus, &LogItem::GetStatus>;
    using TypeRef = ValueRef<LogItem::Type, &LogItem::PutType, &LogItem::GetType>;
    using SavedRef = ValueRef<LogItem::Saved, &LogItem::PutSaved, &LogItem::GetSaved>;
    static StatusRef StatusOf(LogItem& item) { return {item}; }
    static int OMLevel(LogItem::Type type) { return LogItem::GetOMLevel(type); }
    // The report's item array; position i holds the item with index i.
    static ItemArray& Items(RunJournal& report) { return report.m_Items; }
    static const ItemArray& Items(const RunJournal& report) { return report.m_Items; }
    // Whether the report's items stand in depth-first order apart from its
    // side items: leaving those out, each item comes after the whole branch
    // of every earlier sub-item of its parent, so a branch is a run of
    // consecutive indices starting at its top item. A side item has no
    // sub-items; it lies inside the run of a branch of its parent's, or
    // after it, and is visited among its parent's sub-items by index.
    static bool DepthFirst(const RunJournal& report) { return report.m_DepthFirst; }
    // The indices of the side items, ascending.
    static const std::vector<std::int32_t>& SideItems(const RunJournal& report) {
        return report.m_SideItemIdx;
    }
    static constexpr int kNotStored = RunJournal::kNotStored;
    // The index under which `report` stores `item`, or kNotStored.
    static int PositionOf(const RunJournal& report, const LogItem& item) {
        return report.PositionOf(&item);
    }
    // AddItem, the new item taking `times` (null: the clock's time now).
    static LogItem& AddItemWithTimes(RunJournal& report, int parentIdx, const std::string& descr,
                                     LogItem::Type type, LogItem::Status status,
                                     LogItem::Saved saved, const ItemTimes* times) {
        return report.PlaceItem(parentIdx, std::string(descr), type, status, saved, times);
    }
    static void SetTimes(RunJournal& report, int idx, ItemTimes times) {
        report.SetItemTimes(idx, times);
    }
    static runjournal::journal::ReportJournal* Journal(const RunJournal& report) {
        return report.m_pJournal;
    }
    // The values the journal is handed for the item of `report` at
    // `position` (-1: the root), as they stand. A report with a journal has
    // no unmade texts (report/DeferredMessages.cpp), so the description is
    // read as it is.
    static runjournal::journal::JournalItem JournalValues(const RunJournal& report, int position) {
        const LogItem& item =
            position < 0 ? report.m_RootItem : report.m_Items[static_cast<std::size_t>(position)];
        const ItemTimes times = report.TimesAt(position);
        return {position < 0 ? LogItem::ROOT_ITEM_IDX : position,
                item.m_ParentIdx,
                item.GetType(),
                item.GetStatus(),
                item.GetSaved(),
                item.m_ErrorCount,
                item.m_WarningCount,
                &item.m_Descr,
                {times.begin_ns, times.end_ns}};
    }

    // A stored field's value as the journal is handed it; a text points into
    // the report's fields.
    static runjournal::journal::FieldData
    JournalValue(const runjournal::detail::StoredValue& value) {
        using Kind = runjournal::FieldValue::Kind;
        runjournal::journal::FieldData data{static_cast<std::uint8_t>(value.GetKind()), 0, 0.0, {}};
        switch (value.GetKind()) {
        case Kind::INTEGER:
            data.integer = value.GetInteger();
            break;
        case Kind::REAL:
            data.real = value.GetReal();
            break;
        case Kind::BOOLEAN:
            data.integer = value.GetBoolean() ? 1 : 0;
            break;
        case Kind::TEXT:
            data.text = value.GetText();
            break;
        }
        return data;
    }

    // For rebuilding a report from its journal: every field as it was.
    struct ItemFields {
        RunJournal* report;
        std::int32_t parentIdx;
        std::int32_t idx;
        LogItem::Type type;
        LogItem::Status status;
        LogItem::Saved saved;
        std::int32_t errorCount;
        std::int32_t warningCount;
    };
    static ItemFields FieldsOf(const LogItem& item) {
        return {Report(item),     item.m_ParentIdx, Idx(item),         item.GetType(),
                item.GetStatus(), item.GetSaved(),  item.m_ErrorCount, item.m_WarningCount};
    }
    // Writes the fields and the description without telling any observer.
    // An item stored in a report keeps its report, index and parent index,
    // as on assignment, so that the tree keeps its shape.
    static void SetFields(LogItem& item, const ItemFields& fields, std::string descr) {
        if (item.m_Where == LogItem::kDetached) {
            SetDetached(item, fields.report, fields.idx, fields.type, fields.status, fields.saved);
            item.m_ParentIdx = fields.parentIdx;
        }
        SetStoredValues(item, fields, std::move(descr));
    }
    // Points a detached item at `report` and `idx` with these values.
    static void SetDetached(LogItem& item, RunJournal* report, std::int32_t idx, std::int32_t type,
                            std::int32_t status, std::int32_t saved);
    // Appends an item with these fields and times, as they stand.
    static void Append(RunJournal& report, const ItemFields& fields, std::string descr,
                       ItemTimes times) {
        LogItem item(fields.report, std::string(), fields.type, fields.status, fields.saved);
        SetFields(item, fields, std::move(descr));
        report.AppendAsItStands(std::move(item), times);
    }
    static void SetCursor(RunJournal& report, int idx) { report.PlaceCursor(idx); }
    // Frees the item blocks that ended reports left for the next ones.
    static void ReleaseFreeItemBlocks() { RunJournal::ReleaseFreeItemBlocks(); }

    // For a journal read back: a plain item appended with its description
    // moved in, built once, no observer told.
    static void AppendLoaded(RunJournal& report, int parentIdx, std::string&& descr,
                             LogItem::Type type, LogItem::Status status, LogItem::Saved saved,
                             ItemTimes times) {
        report.AppendItem(parentIdx, std::move(descr), type, status, saved, &times);
    }
    // Writes the values of an item known to be stored, without telling any
    // observer; its report, index and parent stay.
    static void SetStoredValues(LogItem& item, const ItemFields& fields, std::string&& descr) {
        item.PutType(fields.type);
        item.PutStatus(fields.status);
        item.PutSaved(fields.saved);
        item.m_ErrorCount = fields.errorCount;
        item.m_WarningCount = fields.warningCount;
        item.m_Descr = std::move(descr);
    }
    static TypeRef TypeOf(LogItem& item) { return {item}; }
    static SavedRef SavedOf(LogItem& item) { return {item}; }
    static std::string& DescrOf(LogItem& item) { return item.m_Descr; }
};
