// The wall clock the report stamps its items with (not installed).
#pragma once

#include <cstdint>
#include <ctime>

// Nanoseconds since the Unix epoch. clock_gettime is answered in user space
// by the vDSO, so a reading costs no system call.
inline std::int64_t WallClockNow() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
