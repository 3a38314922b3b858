// What each thread adds to the report's process-wide statics, kept in
// memory of the thread's own (not installed).
//
// Two statics are written by every report on every thread: the item count
// (LogItem::m_IdCounter) on every item built, and the active report on every
// OpenItem. One shared word each would travel from processor to processor
// whenever reports are logged on several threads at once. So each thread
// keeps its share: the items it counted, and the report it made active last
// with the item clock's time of its choice (platform/detail/WallClock.h).
// A reader sums or compares the shares under the registry's lock. A thread
// that ends hands its share to the registry.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>

class RunJournal;

namespace runjournal::detail {

// Written by its thread alone, except where a report that goes (or moves)
// rewrites `active` under the registry's lock.
struct ThreadShare {
    std::atomic<unsigned> items{0};
    std::atomic<RunJournal*> active{nullptr};
    std::atomic<std::int64_t> activeStamp{0};
    ThreadShare* prev = nullptr; // linked in the registry
    ThreadShare* next = nullptr;
    bool linked = false;
};

struct ThreadShares {
    std::mutex lock;
    ThreadShare* threads = nullptr;
    // What the threads that ended left: their items (and the offset an
    // assignment of the count set), and the newest of their choices.
    unsigned endedItems = 0;
    // Items counted on threads that could get no share (no thread key left).
    std::atomic<unsigned> unsharedItems{0};
    RunJournal* endedActive = nullptr;
    std::int64_t endedStamp = std::numeric_limits<std::int64_t>::min();
    // Choices stamped up to this no longer count: the newest choice of all
    // named a report that went, which left no report active.
    std::int64_t activeFloor = std::numeric_limits<std::int64_t>::min();
};

// The registry.
ThreadShares& TheThreadShares();
// The calling thread's share, registered on its first use. Throws
// std::system_error when the system has no thread key left.
ThreadShare& MyThreadShare();

} // namespace runjournal::detail
