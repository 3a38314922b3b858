// The reports that have an observer, so that a change made through an item
// alone (a setter, an assignment, Refresh) reaches the observer of the
// report that stores the item (not installed).
//
// An item does not know whether it is stored in a report or is a detached
// copy, and its report pointer may name a report that is gone; so the item
// is found by its address among the observed reports' own storage, and no
// item's report pointer is followed.
#pragma once

class LogItem;
class RunJournal;

struct ReportObservers {
    static void Watch(RunJournal* report);
    static void Unwatch(RunJournal* report);
    static void Rewatch(RunJournal* from, RunJournal* to); // the report moved
    // `item` was written: tells the observer of the report storing it.
    static void NoteItemWrite(const LogItem* item) noexcept;
    // `item` (stored or a copy) rolled up its report's branch.
    static void NoteRefresh(const LogItem& item) noexcept;
};
