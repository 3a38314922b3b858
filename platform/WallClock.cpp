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

// A rate is measured over at least 10 ms; readings are converted for at
// most a second, or 2^31 ticks, after the anchor.
const std::int64_t kRateSpanNs = 10000000;
const std::int64_t kAnchorSpanNs = 1000000000;
const std::uint64_t kMaxTicks = std::uint64_t(1) << 31;

} // namespace

std::int64_t Reanchor(std::uint64_t tsc) {
    const std::int64_t now = SystemNow();
    static const bool usable = KernelKeepsTimeByCounter();
    if (!usable)
        return now;
    std::uint64_t seq = g_Anchor.seq.load(std::memory_order_relaxed);
    // One writer at a time; the others take the system's reading.
    if ((seq & 1) != 0 ||
        !g_Anchor.seq.compare_exchange_strong(seq, seq + 1, std::memory_order_acq_rel))
        return now;
    const std::uint64_t oldTsc = g_Anchor.tsc.load(std::memory_order_relaxed);
    const std::int64_t oldNs = g_Anchor.ns.load(std::memory_order_relaxed);
    std::uint64_t mult = g_Anchor.mult.load(std::memory_order_relaxed);
    if (oldNs != 0 && tsc > oldTsc && now - oldNs < kRateSpanNs) {
        // Too soon for a rate: keep the anchor and read the system's clock.
        g_Anchor.seq.store(seq + 2, std::memory_order_release);
        return now;
    }
    if (oldNs != 0 && tsc > oldTsc && now > oldNs) {
        const double nsPerTick =
            static_cast<double>(now - oldNs) / static_cast<double>(tsc - oldTsc);
        mult = nsPerTick > 0 && nsPerTick < 2.0
                   ? static_cast<std::uint64_t>(nsPerTick * 4294967296.0)
                   : 0;
    } else {
        mult = 0; // the first anchor, or the counter or the clock went back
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
    g_Anchor.seq.store(seq + 2, std::memory_order_release);
    return now;
}

} // namespace wallclock

#endif
