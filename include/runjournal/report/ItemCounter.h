// ItemCounter: the type of LogItem::m_IdCounter, the count of the items that
// LogItem's protected constructor has built in the whole process.
//
// It reads and assigns as an int and wraps past INT_MAX. Every thread counts
// the items it builds apart, in memory of its own, and a thread's count is
// added to the whole when the thread ends: reports logged on several threads
// at once never write one shared cache line per item. Reading the count sums
// those of the threads (under a lock, as assigning does), so it is exact at
// every moment: a read on a thread sees every item that thread built, and
// every item built by a thread that ended or that the reader synchronised
// with.
#pragma once

#include "platform/Export.h"

namespace runjournal {

class RJ_API ItemCounter {
public:
    constexpr ItemCounter() noexcept = default;
    ItemCounter(const ItemCounter&) = delete;
    ItemCounter& operator=(const ItemCounter&) = delete;

    // The count.
    int load() const noexcept;
    operator int() const noexcept { return load(); }
    // Sets the count: later items count on from `value`.
    void store(int value) noexcept;
    ItemCounter& operator=(int value) noexcept {
        store(value);
        return *this;
    }

    // Counts one item built on this thread.
    void CountOne() noexcept;
};

} // namespace runjournal
