// The wall clock the report stamps its items with (not installed).
//
// On x86 the clock reads the processor's time-stamp counter and converts it
// with a rate measured against the system's clock, to which it is anchored
// again at least every second: a reading costs about as much as the counter
// instruction, against some 30 ns for clock_gettime under a hypervisor. An
// anchor pairs a system time with counter readings taken right before and
// after it (never a caller's older reading), and a rate spans at least
// 100 ms between two such pairs, so that a converted reading stays within
// tens of microseconds of the system's clock on any number of threads. Where
// the kernel does not itself keep time by that counter (it then is not known
// to be steady across processors), and elsewhere, the clock is the system's
// (on Linux the vDSO's clock_gettime).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define RJ_WALL_CLOCK_COUNTER 1
#endif

namespace wallclock {

// Nanoseconds since the Unix epoch from the system's clock (on Linux the
// vDSO's clock_gettime).
inline std::int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

#ifdef RJ_WALL_CLOCK_COUNTER
// The anchor: at counter value `tsc` the system's clock read `ns`; `mult`
// is nanoseconds per tick times 2^32 (0 while no rate is known); readings
// up to counter value `limit` are converted. `seq` is odd while a thread
// writes the anchor, and changes with every write. `rateTsc` and `rateNs`
// are the pair the next rate is measured from.
struct Anchor {
    std::atomic<std::uint64_t> seq{0};
    std::atomic<std::uint64_t> tsc{0};
    std::atomic<std::int64_t> ns{0};
    std::atomic<std::uint64_t> mult{0};
    std::atomic<std::uint64_t> limit{0};
    std::atomic<std::uint64_t> rateTsc{0};
    std::atomic<std::int64_t> rateNs{0};
};
extern Anchor g_Anchor;

// The slow path: anchors the counter to the system's clock again when it is
// time to, and returns the system's reading.
std::int64_t Reanchor();
#endif

} // namespace wallclock

// Nanoseconds since the Unix epoch.
inline std::int64_t WallClockNow() {
#ifdef RJ_WALL_CLOCK_COUNTER
    using namespace wallclock;
    const std::uint64_t tsc = __rdtsc();
    // A sequence lock without fences: the fields are read with acquire, so
    // that the second read of seq cannot come before them.
    const std::uint64_t seq = g_Anchor.seq.load(std::memory_order_acquire);
    const std::uint64_t base = g_Anchor.tsc.load(std::memory_order_acquire);
    const std::int64_t ns = g_Anchor.ns.load(std::memory_order_acquire);
    const std::uint64_t mult = g_Anchor.mult.load(std::memory_order_acquire);
    const std::uint64_t limit = g_Anchor.limit.load(std::memory_order_acquire);
    if ((seq & 1) == 0 && g_Anchor.seq.load(std::memory_order_relaxed) == seq && tsc >= base &&
        tsc < limit)
        // limit - base < 2^31 and mult < 2^33: the product fits 64 bits.
        return ns + static_cast<std::int64_t>(((tsc - base) * mult) >> 32);
    return Reanchor();
#else
    return wallclock::SystemNow();
#endif
}
