#include "platform/detail/WallClock.h"

#ifdef RJ_WALL_CLOCK_COUNTER

#include <fstream>
#include <string>

namespace wallclock {

Anchor g_Anchor;

namespace {

// Whether the kernel keeps time by the time-stamp counter: then it found
// the counter steady and the same on every processor.
bool KernelKeepsTimeByCounter() {
    std::ifstream source("/sys/devices/system/clocksource/clocksource0/current_clocksource");
    std::string name;
    return static_cast<bool>(source >> name) && name == "tsc";
}

// A rate is measured over at least 100 ms; readings are converted for at
// most a second, or 2^31 ticks, after the anchor.
const std::int64_t kRateSpanNs = 100000000;
const std::int64_t kAnchorSpanNs = 1000000000;
const std::uint64_t kMaxTicks = std::uint64_t(1) << 31;
// A system reading that took longer than this many ticks between its two
// counter readings (some 30 us; a reading takes well under one) was
// interrupted, and pairs with neither of them.
const std::uint64_t kMaxPairTicks = 100000;

} // namespace

std::int64_t Reanchor() {
    static const bool usable = KernelKeepsTimeByCounter();
    const std::uint64_t before = __rdtsc();
    const std::int64_t now = SystemNow();
    const std::uint64_t after = __rdtsc();
    if (!usable || after < before || after - before > kMaxPairTicks)
        return now;
    const std::uint64_t tsc = before + (after - before) / 2;
    // Until a rate can be measured, readings are the system's; checked before
    // the writer's slot is claimed, so that the threads waiting for the first
    // rate do not all write one cache line.
    const std::int64_t rateNs = g_Anchor.rateNs.load(std::memory_order_relaxed);
    if (rateNs != 0 && now - rateNs < kRateSpanNs && now >= rateNs)
        return now;
    std::uint64_t seq = g_Anchor.seq.load(std::memory_order_relaxed);
    // One writer at a time; the others take the system's reading.
    if ((seq & 1) != 0 ||
        !g_Anchor.seq.compare_exchange_strong(seq, seq + 1, std::memory_order_acq_rel))
        return now;
    const std::uint64_t rateTsc = g_Anchor.rateTsc.load(std::memory_order_relaxed);
    std::uint64_t mult = 0; // the first pair, or the counter or the clock went back
    if (rateNs != 0 && tsc > rateTsc && now > rateNs) {
        const double nsPerTick =
            static_cast<double>(now - rateNs) / static_cast<double>(tsc - rateTsc);
        mult = nsPerTick > 0 && nsPerTick < 2.0
                   ? static_cast<std::uint64_t>(nsPerTick * 4294967296.0)
                   : 0;
    }
    std::uint64_t span = 0;
    if (mult != 0) {
        span = static_cast<std::uint64_t>(static_cast<double>(kAnchorSpanNs) * 4294967296.0 /
                                          static_cast<double>(mult));
        if (span > kMaxTicks)
            span = kMaxTicks;
    }
    // Released, so that none of them is seen before seq turned odd.
    g_Anchor.tsc.store(tsc, std::memory_order_release);
    g_Anchor.ns.store(now, std::memory_order_release);
    g_Anchor.mult.store(mult, std::memory_order_release);
    g_Anchor.limit.store(tsc + span, std::memory_order_release);
    g_Anchor.rateTsc.store(tsc, std::memory_order_relaxed);
    g_Anchor.rateNs.store(now, std::memory_order_relaxed);
    g_Anchor.seq.store(seq + 2, std::memory_order_release);
    return now;
}

} // namespace wallclock

#endif
