/*
 * Scans a report's items once for its latest time.
 */
#include "views/detail/Timeline.h"

#include <algorithm>

namespace runjournal {

// m_Latest is initialised from m_Start, so m_Start must stay declared first.
Timeline::Timeline(const RunJournal& report)
    : m_Report(report), m_Start(report.GetItemTimes(-1).begin_ns), m_Latest(m_Start) {
    for (int idx = 0, count = report.GetItemCount(); idx < count; ++idx) {
        const ItemTimes times = report.GetItemTimes(idx);
        // Begins count too, because an open item's end is -1.
        m_Latest = std::max({m_Latest, times.begin_ns, times.end_ns});
    }
}

} // namespace runjournal
