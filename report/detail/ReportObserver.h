// ReportObserver: what a report tells the one observer it may hold (the
// journal) about each change, right after making it (not installed).
//
// Positions are indices into the report: -1 for the root, 0 .. count - 1
// for items. The observer reads the changed state from the report itself.
// No call throws: an observer that cannot record a change stops recording
// and keeps the reason.
#pragma once

#include "report/Fields.h"

#include <string_view>
#include <system_error>

class RunJournal;

class ReportObserver {
public:
    virtual ~ReportObserver() = default;

    virtual void ItemAdded(int idx) noexcept = 0;        // appended, with its times
    virtual void ItemOpened(int idx) noexcept = 0;       // the cursor is on it; it is open
    virtual void ItemClosed(int idx) noexcept = 0;       // the cursor left it; it has ended
    virtual void ItemChanged(int position) noexcept = 0; // an assignment
    // A setter changed one value of the item at `position`. By default the
    // whole item is recorded.
    enum Value { TYPE = 0, STATUS = 1, SAVED = 2, DESCR = 3 };
    virtual void ValueChanged(int position, Value /*what*/) noexcept { ItemChanged(position); }
    virtual void TimesChanged(int idx) noexcept = 0;
    // Field `key` of the item at `position` was set to `value`.
    virtual void FieldSet(int position, std::string_view key,
                          const runjournal::FieldValue& value) noexcept = 0;
    virtual void Cleared() noexcept = 0;
    // Refresh of the branch whose top has index `top`, called on the item
    // stored at `position` or, for kNotStored, on a copy.
    virtual void Refreshed(int position, int top) noexcept = 0;
    virtual void Replaced() noexcept = 0;                  // the whole report was assigned
    virtual void Moved(const RunJournal& to) noexcept = 0; // the report moved to `to`
    // The changes between the two calls belong to one public call: they are
    // recorded all or none. Groups nest; the outermost one counts.
    virtual void BeginGroup() noexcept = 0;
    virtual void EndGroup() noexcept = 0;

    virtual std::error_code Error() const noexcept = 0; // why recording stopped, if it did
};
