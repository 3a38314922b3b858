// Timeline: the items' times as the formats that need an end for every item
// use them. An item still open (end -1) and the root, which never ends, end
// at the latest time the report knows, the last begin or end of any item.
// Not installed.
#pragma once

#include "report/RunJournal.h"

#include <cstdint>

namespace runjournal {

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
