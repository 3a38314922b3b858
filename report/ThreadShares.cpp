#include "report/detail/ThreadShares.h"

#include "platform/detail/ThreadExit.h"

namespace runjournal::detail {

namespace {

// A trivial thread_local: unlike one with a destructor, it leaves the library
// free to be unloaded while threads that used it live.
thread_local ThreadShare* t_Share = nullptr;

// On the thread that ends.
void HandOver(void* value) {
    auto* share = static_cast<ThreadShare*>(value);
    ThreadShares& shares = TheThreadShares();
    {
        const std::lock_guard<std::mutex> guard(shares.lock);
        shares.endedItems += share->items.load(std::memory_order_relaxed);
        RunJournal* const active = share->active.load(std::memory_order_acquire);
        const std::int64_t stamp = share->activeStamp.load(std::memory_order_relaxed);
        if (active != nullptr && stamp > shares.endedStamp) {
            shares.endedActive = active;
            shares.endedStamp = stamp;
        }
        (share->prev != nullptr ? share->prev->next : shares.threads) = share->next;
        if (share->next != nullptr)
            share->next->prev = share->prev;
    }
    // A later exit hook of the thread that counts again starts a new share.
    if (t_Share == share)
        t_Share = nullptr;
    delete share;
}

// Deleted when the library is unloaded: a thread that ends later calls
// nothing, and its share stays in the registry, which nothing reads then.
ThreadExitKey& ExitKey() {
    static ThreadExitKey key(&HandOver);
    return key;
}

ThreadShare& Register() {
    ThreadExitKey& key = ExitKey();
    auto* share = new ThreadShare;
    ThreadShares& shares = TheThreadShares();
    {
        const std::lock_guard<std::mutex> guard(shares.lock);
        share->next = shares.threads;
        if (share->next != nullptr)
            share->next->prev = share;
        shares.threads = share;
    }
    key.Set(share);
    t_Share = share;
    return *share;
}

} // namespace

ThreadShares& TheThreadShares() {
    static ThreadShares* const shares = new ThreadShares;
    return *shares;
}

ThreadShare& MyThreadShare() {
    ThreadShare* const share = t_Share;
    return share != nullptr ? *share : Register();
}

} // namespace runjournal::detail
