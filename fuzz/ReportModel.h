// What each report operation should do, worked out on a ReportState from
// the rules of the report alone, so that the fuzz target can compare the
// report after an operation with the state these functions predict.
#pragma once

#include "support/ReportState.h"

#include <string>

// The active report as the operations move it; null when none is alive.
using ActiveReport = const RunJournal*;

// True when AddItem takes the shortening route for `type` and `descr`.
bool IsShortened(LogItem::Type type, const std::string& descr);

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
int ExpectParent(ReportState& state, int idx);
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
