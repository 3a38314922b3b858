// The active report: the one most recently constructed, cleared, opened into
// or given a shortened item, on any thread (RunJournal::GetActive).
//
// Each thread notes the report it made active last in its share
// (report/detail/ThreadShares.h), with the item clock's time of the call,
// which the call has read already; GetActive takes the newest note. Reports
// opened into on several threads at once then never write one shared cache
// line on every OpenItem, as one process-wide pointer did (its line went
// from processor to processor on each of them). Every thread reads the item
// clock from one anchor, so the notes stand in the order of the calls; only
// choices made on two threads within the clock's correction when it is
// anchored again (microseconds, about once a second) may compare the other
// way round.
#include "report/RunJournal.h"

#include "report/detail/ThreadShares.h"

#include <cstdint>
#include <stdexcept>
#include <system_error>

using runjournal::detail::MyThreadShare;
using runjournal::detail::TheThreadShares;
using runjournal::detail::ThreadShare;
using runjournal::detail::ThreadShares;

std::atomic<RunJournal*> RunJournal::m_ActiveRunJournal{nullptr};

namespace {

// The newest choice that counts and its stamp, under the registry's lock;
// null for none.
RunJournal* Newest(const ThreadShares& shares, std::int64_t& stamp) {
    RunJournal* newest = nullptr;
    stamp = shares.activeFloor;
    if (shares.endedActive != nullptr && shares.endedStamp > stamp) {
        newest = shares.endedActive;
        stamp = shares.endedStamp;
    }
    for (const ThreadShare* share = shares.threads; share != nullptr; share = share->next) {
        RunJournal* const report = share->active.load(std::memory_order_acquire);
        const std::int64_t when = share->activeStamp.load(std::memory_order_relaxed);
        if (report != nullptr && when > stamp) {
            newest = report;
            stamp = when;
        }
    }
    return newest;
}

// Every thread's note naming `from` names `to` instead (null: none); under
// the lock.
void Rename(ThreadShares& shares, const RunJournal* from, RunJournal* to) {
    if (shares.endedActive == from)
        shares.endedActive = to;
    for (ThreadShare* share = shares.threads; share != nullptr; share = share->next) {
        RunJournal* expected = const_cast<RunJournal*>(from);
        share->active.compare_exchange_strong(expected, to, std::memory_order_acq_rel);
    }
}

} // namespace

void RunJournal::MakeActive(std::int64_t now) {
    if (m_Quiet)
        return;
    try {
        ThreadShare& mine = MyThreadShare();
        mine.activeStamp.store(now, std::memory_order_relaxed);
        mine.active.store(this, std::memory_order_release);
    } catch (const std::system_error&) {
        m_ActiveRunJournal.store(this, std::memory_order_release); // no thread key left
    }
}

RunJournal& RunJournal::GetActive() {
    ThreadShares& shares = TheThreadShares();
    RunJournal* active;
    {
        const std::lock_guard<std::mutex> guard(shares.lock);
        std::int64_t stamp;
        active = Newest(shares, stamp);
        if (active == nullptr)
            active = m_ActiveRunJournal.load(std::memory_order_acquire);
    }
    if (active == nullptr)
        throw std::logic_error("RunJournal::GetActive: no active report is alive");
    return *active;
}

// Cleared only where it names this report: another thread may just have
// made its own report active.
void RunJournal::ForgetActive() noexcept {
    ThreadShares& shares = TheThreadShares();
    const std::lock_guard<std::mutex> guard(shares.lock);
    std::int64_t stamp;
    if (Newest(shares, stamp) == this)
        shares.activeFloor = stamp; // it was the active report: none is now
    Rename(shares, this, nullptr);
    RunJournal* self = this;
    m_ActiveRunJournal.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void RunJournal::TakeActiveFrom(const RunJournal& other) noexcept {
    ThreadShares& shares = TheThreadShares();
    const std::lock_guard<std::mutex> guard(shares.lock);
    Rename(shares, &other, this);
    RunJournal* from = const_cast<RunJournal*>(&other);
    m_ActiveRunJournal.compare_exchange_strong(from, this, std::memory_order_acq_rel);
}
