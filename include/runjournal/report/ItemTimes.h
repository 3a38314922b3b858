// When an item was added and when the cursor left it.
#pragma once

#include <cstdint>

// Wall-clock nanoseconds since the Unix epoch. An item added without being
// opened, and every message, begins and ends at once; an opened item ends
// when the cursor leaves it (end_ns is -1 until then). The root begins when
// its report was constructed and never ends.
struct ItemTimes {
    std::int64_t begin_ns;
    std::int64_t end_ns;
};

inline bool operator==(const ItemTimes& a, const ItemTimes& b) {
    return a.begin_ns == b.begin_ns && a.end_ns == b.end_ns;
}
inline bool operator!=(const ItemTimes& a, const ItemTimes& b) {
    return !(a == b);
}
