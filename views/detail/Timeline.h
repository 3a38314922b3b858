// Timeline: the items' times as the formats that need an end for every item
// use them. An item still open (end -1) and the root, which never ends, end
// at the latest time the report knows, the last begin or end of any item.
// Not installed.
#pragma once

#include "report/RunJournal.h"

#include <cstdint>

namespace runjournal {

// to - from, and a + b, held at the ends of the 64-bit range instead of
// overflowing: times read from a journal or a JSON document may be any
// 64-bit values, and a span or a sum of spans must still be a number.
inline std::int64_t ElapsedNs(std::int64_t from, std::int64_t to) {
    std::int64_t elapsed = 0;
    if (__builtin_sub_overflow(to, from, &elapsed))
        return to < from ? INT64_MIN : INT64_MAX;
    return elapsed;
}
inline std::int64_t AddNs(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return a < 0 ? INT64_MIN : INT64_MAX;
    return sum;
}

class Timeline {
public:
    explicit Timeline(const RunJournal& report);

    std::int64_t Start() const { return m_Start; }   // the root's begin
    std::int64_t Latest() const { return m_Latest; } // the last begin or end of any item
    // The item's times with an open end replaced by Latest(); idx -1 is the root.
    ItemTimes Closed(int idx) const {
        ItemTimes times = m_Report.GetItemTimes(idx);
        if (times.end_ns < 0)
            times.end_ns = m_Latest;
        return times;
    }
    bool IsOpen(int idx) const { return m_Report.GetItemTimes(idx).end_ns < 0; }

private:
    const RunJournal& m_Report;
    std::int64_t m_Start;
    std::int64_t m_Latest;
};

} // namespace runjournal
