// LogItem::m_IdCounter: every thread's share of the count, summed when read
// (report/detail/ThreadShares.h).
#include "report/ItemCounter.h"

#include "report/detail/ThreadShares.h"

#include <system_error>

namespace runjournal {

namespace {

// The sum of the shares, wrapping; under the registry's lock.
unsigned Sum(const detail::ThreadShares& shares) {
    unsigned sum = shares.endedItems + shares.unsharedItems.load(std::memory_order_relaxed);
    for (const detail::ThreadShare* share = shares.threads; share != nullptr; share = share->next)
        sum += share->items.load(std::memory_order_relaxed);
    return sum;
}

} // namespace

int ItemCounter::load() const noexcept {
    detail::ThreadShares& shares = detail::TheThreadShares();
    const std::lock_guard<std::mutex> guard(shares.lock);
    return static_cast<int>(Sum(shares));
}

void ItemCounter::store(int value) noexcept {
    detail::ThreadShares& shares = detail::TheThreadShares();
    const std::lock_guard<std::mutex> guard(shares.lock);
    shares.endedItems += static_cast<unsigned>(value) - Sum(shares);
}

void ItemCounter::CountOne() noexcept {
    // This thread alone writes its share: a plain addition, no locked
    // instruction, no cache line another thread writes.
    try {
        std::atomic<unsigned>& items = detail::MyThreadShare().items;
        items.store(items.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    } catch (const std::system_error&) {
        // No thread key left for the shares: the one shared count.
        detail::TheThreadShares().unsharedItems.fetch_add(1, std::memory_order_relaxed);
    }
}

} // namespace runjournal
