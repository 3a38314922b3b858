/*
 * Passes item writes and refreshes on to the observers of watched reports. One mutex guards the
 * list of those reports, and an atomic copy of its length lets the note calls return early while
 * the list is empty. An item is matched to its report by its address, so a copy matches none.
 */
#include "report/detail/ReportObservers.h"

#include "report/detail/LogItemAccess.h"
#include "report/detail/ReportObserver.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
std::vector<RunJournal*>& Watched() {
    static std::vector<RunJournal*> reports;
    return reports;
}
// Read without the lock: while no report is observed, items pay one load.
std::atomic<int> g_WatchedCount{0};

} // namespace

void ReportObservers::Watch(RunJournal* report) {
    std::lock_guard<std::mutex> guard(Lock());
    Watched().push_back(report);
    g_WatchedCount.store(static_cast<int>(Watched().size()), std::memory_order_relaxed);
}

void ReportObservers::Unwatch(RunJournal* report) {
    std::lock_guard<std::mutex> guard(Lock());
    auto& reports = Watched();
    // Removes every entry for this report, so one call undoes repeated Watch calls.
    reports.erase(std::remove(reports.begin(), reports.end(), report), reports.end());
    g_WatchedCount.store(static_cast<int>(reports.size()), std::memory_order_relaxed);
}

void ReportObservers::Rewatch(RunJournal* from, RunJournal* to) {
    std::lock_guard<std::mutex> guard(Lock());
    // The list keeps its length, so the count needs no update.
    std::replace(Watched().begin(), Watched().end(), from, to);
}

void ReportObservers::NoteItemWrite(const LogItem* item) noexcept {
    if (g_WatchedCount.load(std::memory_order_relaxed) == 0)
        return;
    std::lock_guard<std::mutex> guard(Lock());
    for (RunJournal* report : Watched()) {
        const int position = LogItemAccess::PositionOf(*report, *item);
        if (position != RunJournal::kNotStored) {
            // Called with the mutex held, which is not recursive: an observer must not call back
            // into these functions. The pointer is followed unchecked, so a watched report needs
            // its observer set.
            LogItemAccess::Observer(*report)->ItemChanged(position);
            return;
        }
    }
}

void ReportObservers::NoteRefresh(const LogItem& item) noexcept {
    if (g_WatchedCount.load(std::memory_order_relaxed) == 0)
        return;
    // Refresh has just walked the report the item names, so it is alive.
    RunJournal* report = LogItemAccess::Report(item);
    const int position = LogItemAccess::PositionOf(*report, item);
    {
        // This scope ends before NoteItemWrite below, which takes the same mutex and would
        // otherwise deadlock.
        std::lock_guard<std::mutex> guard(Lock());
        if (ReportObserver* observer = LogItemAccess::Observer(*report))
            observer->Refreshed(position, LogItemAccess::Idx(item));
    }
    // A copy, or an item stored in another report, changed itself too.
    if (position == RunJournal::kNotStored)
        NoteItemWrite(&item);
}
