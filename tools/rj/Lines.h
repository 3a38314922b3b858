// Pieces of the command's output lines.
#pragma once

#include <cstdint>
#include <string>

class LogItem;

// "850 ns", "12.3 µs", "4.56 ms", "1.23 s", "2 min 5 s", "1 h 2 min".
std::string FormatDuration(std::int64_t ns);

// "2026-12-18 16:34:12.123456" in local time.
std::string FormatTime(std::int64_t epochNs);

// The text form's line of `item` at `depth`, without its line feed, from the
// library's names: what GetTextForm prints for that item alone.
std::string TextFormLine(const LogItem& item, int depth);
