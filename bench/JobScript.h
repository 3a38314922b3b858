// JobScript: the calls a host makes while it logs a typical job, as data.
//
// A job runs activities over files; a file holds models and markers, those
// hold pieces, pieces hold sizes, and info, warning and fatal messages hang
// at every level. Files, models, pieces and sizes come back under case
// variants of their names, so the OM version has objects to merge. Every
// step records exactly one item, and a script for n items records exactly n.
#pragma once

#include "report/RunJournal.h"

#include <string>
#include <vector>

struct JobStep {
    enum Kind { OPEN, MESSAGE, CLOSE };
    Kind kind;
    LogItem::Type type;     // OPEN: the item's type; MESSAGE: the anchor type
    LogItem::Status status; // MESSAGE only
    std::string text;       // OPEN: the description; MESSAGE: the text
};

enum class TextLength {
    TYPICAL, // message texts of up to 40 bytes
    SHORT    // every text fits std::string's inline buffer
};

// The steps of a job that records `items` items; the same for the same
// arguments. Every item opened is closed again at the end.
std::vector<JobStep> MakeJobScript(int items, TextLength texts);

// Makes the calls of `script` on `report`, through OpenItem, Info, Warning,
// Error and CloseItem.
void Replay(const std::vector<JobStep>& script, RunJournal& report);
