// The item clock: never going back on one thread, and close to the system's
// clock however long it runs between two readings of it.
#include "platform/WallClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace {

std::int64_t SystemNow() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Reads the clock between two readings of the system's, for a while and
// across pauses, so that several rate measurements are made and used.
void ExpectCloseAndMonotonic() {
    const std::int64_t tolerance = 1000000; // 1 ms; the two clocks agree far closer
    std::int64_t previous = WallClockNow();
    for (int pause = 0; pause < 6; ++pause) {
        for (int i = 0; i < 200000; ++i) {
            const std::int64_t before = SystemNow();
            const std::int64_t now = WallClockNow();
            const std::int64_t after = SystemNow();
            ASSERT_GE(now, previous) << "reading " << i << " went back";
            ASSERT_GE(now, before - tolerance) << "reading " << i;
            ASSERT_LE(now, after + tolerance) << "reading " << i;
            previous = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * pause));
    }
}

} // namespace

TEST(WallClock, StaysCloseToTheSystemClockAndNeverGoesBack) {
    ExpectCloseAndMonotonic();
}

TEST(WallClock, EachThreadKeepsItsOwnReadingsInOrder) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back(ExpectCloseAndMonotonic);
    for (std::thread& thread : threads)
        thread.join();
}
