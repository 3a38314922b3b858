// ItemScope: an open item that closes itself when it leaves its scope.
//
//     {
//         auto step = report.Open("Import", LogItem::ACTIVITY);
//         ...                 // items and messages go below "Import"
//         step.Succeeded();   // optional: see below
//     }                       // "Import" is closed here, also by an exception
//
// Leaving the scope closes the item and whatever is still open below it, as
// CloseItem() would one by one; an item closed before by hand stays closed.
// Leaving it by an exception also marks the item FATAL with a FATAL message
// "ended by an exception" below it, unless Succeeded() was called: a step
// that throws did not finish. (A destructor cannot see the exception in
// flight, so the message cannot quote it; catch it and call Fail(e) for
// that.) The scope is move-only and must not outlive its report.
#pragma once

#include "platform/Export.h"

#include <exception>

class RunJournal;
class LogItem;

namespace runjournal {

class RJ_API ItemScope {
public:
    ItemScope(ItemScope&& other) noexcept;
    ItemScope& operator=(ItemScope&& other) noexcept;
    ItemScope(const ItemScope&) = delete;
    ItemScope& operator=(const ItemScope&) = delete;
    ~ItemScope();

    // The open item.
    LogItem& Item() const;
    LogItem* operator->() const { return &Item(); }
    int Index() const { return m_Idx; }

    // The step finished: leaving by an exception no longer marks it FATAL.
    void Succeeded() { m_Succeeded = true; }
    // Marks the item FATAL with a FATAL message holding `error.what()`.
    void Fail(const std::exception& error);
    // Closes the item (and what is open below it) now; the scope is then empty.
    void Close();

private:
    friend class ::RunJournal;
    ItemScope(RunJournal& report, int idx);
    void MarkFailed(const char* text);

    RunJournal* m_pReport;
    int m_Idx;
    int m_UncaughtAtOpen;
    bool m_Succeeded = false;
    bool m_Failed = false;
};

} // namespace runjournal
