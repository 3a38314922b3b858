// The wall clock the report stamps its items with (not installed).
#pragma once

#include <cstdint>

// Nanoseconds since the Unix epoch, never less than this thread's previous
// reading. Where the processor has a time-stamp counter that runs at a
// constant rate, a reading costs one read of that counter and a
// multiplication: the counter's rate is measured against the system's
// clock, and each thread takes a fresh reading of that clock every few
// milliseconds of counting, so the two stay within microseconds of each
// other. Elsewhere every reading asks the system's clock.
std::int64_t WallClockNow();
