// Times and durations as rj shows and reads them.
#pragma once

#include <cstdint>
#include <string>

// "850 ns", "12.3 µs", "4.56 ms", "1.23 s", "2 min 5 s", "1 h 2 min"; any
// 64-bit value, the extremes included.
std::string FormatDuration(std::int64_t ns);

// How times are shown: UTC with a "Z" (the default everywhere), or local
// time with its offset from UTC (--local).
enum class TimeZone { UTC, LOCAL };
// "2026-12-18 16:34:12.123456Z", or "2026-12-18 17:34:12.123456+01:00" in
// local time. Times before 1970 count back from it; a time no calendar
// holds is shown as its count of nanoseconds.
std::string FormatTime(std::int64_t epochNs, TimeZone zone);

// A time given on the command line (--since, --until): "now", a duration
// before now ("-10m", "-2h", "-30s", "-1d", "-500ms"), or a date and time
// ("2026-12-18", "2026-12-18 16:34", "2026-12-18T16:34:12.5"), in UTC or,
// with --local, local time, unless it ends in "Z" or an offset ("+01:00").
// False when `text` is none of these.
bool ParseTime(const std::string& text, TimeZone zone, std::int64_t nowNs, std::int64_t& epochNs);
