#include "report/detail/ThreadShares.h"

#include "platform/detail/ThreadExit.h"

#include <type_traits>

namespace runjournal::detail {

namespace {

// Neither has a destructor to run: the registry outlives every thread that
// may still end while the process exits, and the shares live in the threads'
// own storage, so the library can be unloaded while threads that used it
// live (a thread_local with a destructor would keep it loaded), and leaves
// nothing allocated behind.
ThreadShares g_Shares;
thread_local ThreadShare t_Share;
static_assert(std::is_trivially_destructible<ThreadShares>::value &&
                  std::is_trivially_destructible<ThreadShare>::value,
              "nothing to destroy at exit or unload");

// On the thread that ends, before its storage goes.
void HandOver(void* value) {
    auto* share = static_cast<ThreadShare*>(value);
    const std::lock_guard<std::mutex> guard(g_Shares.lock);
    g_Shares.endedItems += share->items.load(std::memory_order_relaxed);
    RunJournal* const active = share->active.load(std::memory_order_acquire);
    const std::int64_t stamp = share->activeStamp.load(std::memory_order_relaxed);
    if (active != nullptr && stamp > g_Shares.endedStamp) {
        g_Shares.endedActive = active;
        g_Shares.endedStamp = stamp;
    }
    (share->prev != nullptr ? share->prev->next : g_Shares.threads) = share->next;
    if (share->next != nullptr)
        share->next->prev = share->prev;
    // A later exit hook of the thread that counts again registers anew.
    share->items.store(0, std::memory_order_relaxed);
    share->active.store(nullptr, std::memory_order_relaxed);
    share->prev = share->next = nullptr;
    share->linked = false;
}

// Deleted when the library is unloaded: a thread that ends later calls
// nothing.
ThreadExitKey& ExitKey() {
    static ThreadExitKey key(&HandOver);
    return key;
}

ThreadShare& Register() {
    ThreadExitKey& key = ExitKey();
    ThreadShare& share = t_Share;
    {
        const std::lock_guard<std::mutex> guard(g_Shares.lock);
        share.next = g_Shares.threads;
        if (share.next != nullptr)
            share.next->prev = &share;
        g_Shares.threads = &share;
        share.linked = true;
    }
    key.Set(&share);
    return share;
}

} // namespace

ThreadShares& TheThreadShares() {
    return g_Shares;
}

ThreadShare& MyThreadShare() {
    ThreadShare& share = t_Share;
    return share.linked ? share : Register();
}

} // namespace runjournal::detail
