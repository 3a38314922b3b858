#include "report/detail/ThreadShares.h"

#include "platform/detail/ThreadExit.h"

#include <new>
#include <system_error>
#include <type_traits>

namespace runjournal::detail {

namespace {

// Neither has a destructor to run: the registry outlives every thread that
// may still end while the process exits, and the shares live in the threads'
// own storage, so the library can be unloaded while threads that used it
// live (a thread_local with a destructor would keep it loaded), and leaves
// nothing allocated behind.
//
// The registry is made on first use and sits in a union whose destructor
// does nothing, so that it is never destroyed even where std::mutex has a
// destructor (MinGW's, over winpthreads) and is not constant-initialised.
union SharesStorage {
    SharesStorage() : shares() {}
    ~SharesStorage() {}
    ThreadShares shares;
};
static_assert(std::is_trivially_destructible<ThreadShare>::value,
              "nothing to destroy when a thread ends or the library is unloaded");
#if defined(_WIN32)
// MinGW's thread_local is emulated: its memory is freed by a thread-exit
// hook of the runtime's that may run before HandOver, so the share itself
// lives on the heap, found through the key's value, and HandOver frees it.
thread_local ThreadShare* t_Share;
#else
thread_local ThreadShare t_Share;
#endif

// On the thread that ends, before its storage goes.
void HandOver(void* value) {
    auto* share = static_cast<ThreadShare*>(value);
    ThreadShares& shares = TheThreadShares();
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
    // A later exit hook of the thread that counts again registers anew.
    share->items.store(0, std::memory_order_relaxed);
    share->active.store(nullptr, std::memory_order_relaxed);
    share->prev = share->next = nullptr;
    share->linked = false;
#if defined(_WIN32)
    if (t_Share == share) // not when the key's deletion hands over other threads' shares
        t_Share = nullptr;
    delete share;
#endif
}

// Deleted when the library is unloaded: a thread that ends later calls
// nothing.
ThreadExitKey& ExitKey() {
    static ThreadExitKey key(&HandOver);
    return key;
}

ThreadShare& Register() {
    ThreadExitKey& key = ExitKey();
#if defined(_WIN32)
    // No memory counts as no key: the callers then use the one shared count.
    ThreadShare* fresh = new (std::nothrow) ThreadShare;
    if (fresh == nullptr)
        throw std::system_error(std::make_error_code(std::errc::not_enough_memory));
    ThreadShare& share = *fresh;
    t_Share = &share;
#else
    ThreadShare& share = t_Share;
#endif
    ThreadShares& shares = TheThreadShares();
    {
        const std::lock_guard<std::mutex> guard(shares.lock);
        share.next = shares.threads;
        if (share.next != nullptr)
            share.next->prev = &share;
        shares.threads = &share;
        share.linked = true;
    }
    key.Set(&share);
    return share;
}

} // namespace

ThreadShares& TheThreadShares() {
    static SharesStorage storage;
    return storage.shares;
}

ThreadShare& MyThreadShare() {
#if defined(_WIN32)
    ThreadShare* share = t_Share;
    return share != nullptr ? *share : Register();
#else
    ThreadShare& share = t_Share;
    return share.linked ? share : Register();
#endif
}

} // namespace runjournal::detail
