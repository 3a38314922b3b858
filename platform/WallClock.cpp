#include "platform/WallClock.h"

#include <ctime>

#if defined(__x86_64__) && defined(__SIZEOF_INT128__)
#include <x86intrin.h>
#define RJ_HAVE_TSC 1
#endif

namespace {

std::int64_t SystemClockNow() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

#ifdef RJ_HAVE_TSC

// A thread's last reading of the system's clock, the counter then, and the
// nanoseconds per count (a binary fraction with 32 bits after the point).
struct Anchor {
    std::uint64_t count = 0;
    std::int64_t ns = 0;
    std::uint64_t nsPerCount = 0; // 0: not measured yet
    std::int64_t last = 0;        // the thread's previous reading
};

thread_local Anchor t_Anchor;

// Counts between two readings of the system's clock: about 5 ms at 3 GHz.
// Each interval measures the rate for the next one; the first one is
// shorter, so that a new thread soon stops asking the system.
const std::uint64_t kInterval = std::uint64_t(1) << 24;
const std::uint64_t kFirstInterval = std::uint64_t(1) << 20;

std::int64_t NotBefore(Anchor& anchor, std::int64_t ns) {
    if (ns < anchor.last)
        ns = anchor.last;
    anchor.last = ns;
    return ns;
}

#endif

} // namespace

std::int64_t WallClockNow() {
#ifdef RJ_HAVE_TSC
    Anchor& anchor = t_Anchor;
    const std::uint64_t count = __rdtsc();
    const std::uint64_t elapsed = count - anchor.count; // huge when the counter stepped back
    if (anchor.nsPerCount != 0 && elapsed < kInterval) {
        const auto ns = static_cast<std::int64_t>(
            static_cast<unsigned __int128>(elapsed) * anchor.nsPerCount >> 32);
        return NotBefore(anchor, anchor.ns + ns);
    }
    const std::int64_t now = SystemClockNow();
    if (anchor.count == 0 || count < anchor.count || now <= anchor.ns) {
        anchor = {count, now, 0, anchor.last};
    } else if (anchor.nsPerCount != 0 || elapsed >= kFirstInterval) {
        anchor.nsPerCount = static_cast<std::uint64_t>(
            (static_cast<unsigned __int128>(now - anchor.ns) << 32) / elapsed);
        anchor.count = count;
        anchor.ns = now;
    }
    return NotBefore(anchor, now);
#else
    return SystemClockNow();
#endif
}
