// The reference model of a report: what each operation and each view should
// give, worked out on a ReportState from the rules of the report alone. It
// keeps tables of its own (names, sentences, object levels) and walks the
// plain way, scanning the whole item array for every visited item and
// recursing as deep as the tree, so that it shares no table and no walk with
// the library. The differential tests, the fuzz targets and the benchmarks'
// baselines compare the library with it.
#pragma once

#include "support/ReportState.h"

#include <cstdint>
#include <string>
#include <vector>

// The active report as the operations move it; null when none is alive.
using ActiveReport = const RunJournal*;

// An empty report as its construction leaves it, owned by `report`.
ReportState EmptyReportState(const RunJournal* report, const std::string& descr);

// The names the text form prints.
const char* ExpectTypeName(LogItem::Type type);
const char* ExpectStatusName(LogItem::Status status);
const char* ExpectSavedName(LogItem::Saved saved);

// True when AddItem takes the shortening route for `type` and `descr`.
bool IsShortened(LogItem::Type type, const std::string& descr);
// The name a shortened `descr` keeps.
std::string ShortenedName(const std::string& descr);

// The warning that records a shortening of `type` from `fullDescr` to
// `shortDescr` (each up to its NUL); "" for a type without a sentence.
std::string ShorteningSentence(LogItem::Type type, const std::string& fullDescr,
                               const std::string& shortDescr);

// AddItem with a parent index that the plain path accepts, or any parent
// index on the shortening route. Returns the index of the item it returns.
int ExpectAddItem(ReportState& state, ActiveReport& active, int parentIdx, const std::string& descr,
                  LogItem::Type type, LogItem::Status status, LogItem::Saved saved);
int ExpectOpenShortenedItem(ReportState& state, ActiveReport& active, const std::string& shortDescr,
                            const std::string& fullDescr, LogItem::Type type,
                            LogItem::Status status, LogItem::Saved saved);
void ExpectAddMsg(ReportState& state, const std::string& text, LogItem::Status status,
                  LogItem::Type type);

// The parent that GetParentItem gives: an index, -1 for the root, or
// kNoItem for null.
const int kNoItem = -2;
int ExpectParent(const ReportState& state, int idx);
// The sub-item of `idx` that GetNextSubItem / GetPrevSubItem give when
// continuing from an item with index `from` (kNoItem for null).
int ExpectNextSubItem(const ReportState& state, int idx, int from);
int ExpectPrevSubItem(const ReportState& state, int idx, int from);

// Refresh of `top`, an item whose index is `topIdx` and whose sub-items are
// the items of `state` (the item of the array itself, the root, or a copy).
void ExpectRefresh(ReportState& state, ItemState& top, int topIdx);

// The text form of `item` (with index `idx`) and its branch.
std::string ExpectTextForm(const ReportState& state, const ItemState& item, int idx,
                           LogItem::Status minStatus, long long depth);

// The position of `type` in the order of object levels, -1 for a type that
// is not an object.
int ExpectOMLevel(LogItem::Type type);
// CreateOMVersion of `source` into `out`, a different report.
void ExpectOMVersion(const ReportState& source, ReportState& out, ActiveReport& active);
// "" when `om`, an OM version built into an empty report without taking the
// shortening route, has the shape of one, else the first item that breaks it.
std::string BrokenOMShape(const ReportState& om);

// One record of the export, laid out as the 284-byte record for managed
// callers, so that it compares byte for byte.
struct RecordState {
    std::int32_t type, idx, parentIdx, status, saved, errorCount, warningCount;
    char descr[256];
};
static_assert(sizeof(RecordState) == 284, "the record's layout");

// The record of `item`: its fields, and its description up to its first NUL
// in at most 256 bytes, the rest zero.
RecordState RecordOf(const ItemState& item);

struct ExportState {
    bool success;
    std::vector<RecordState> records; // the root, then the OM version's items
};
// The export of `source`: its OM version built into a working report and
// rolled up from the root.
ExportState ExpectExport(const ReportState& source);
