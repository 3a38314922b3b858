/*
 * Collects durations per object over many runs and ranks the objects by their average. Each Add
 * counts one run, so a caller gives one duration per run and object, and makes all its calls
 * before Ranked. Ranked leaves the totals as they are.
 */
#include "archive/detail/SlowObjects.h"

#include "archive/detail/ArchiveStore.h"

#include <algorithm>

namespace runjournal {
namespace archive {

void SlowObjects::Add(std::int64_t run, std::int64_t object, std::int64_t ns) {
    Object& o = m_Objects[object];
    if (__builtin_add_overflow(o.total, ns, &o.total))
        throw ArchiveError("slow: integer overflow in an object's durations");
    ++o.runs;
    // On equal durations the higher run id wins, so the order of the calls doesn't matter: 50 from
    // runs 7 and 3 keeps 7.
    if (ns > o.max_ns || (ns == o.max_ns && run > o.max_run)) {
        o.max_ns = ns;
        o.max_run = run;
    }
}

ResultTable SlowObjects::Ranked(const std::unordered_map<std::int64_t, std::string>& paths,
                                std::int64_t limit) const {
    // Points into `paths` and m_Objects rather than copying; neither changes during the call.
    struct Ranking {
        const std::string* path;
        std::int64_t average;
        const Object* object;
    };
    std::vector<Ranking> ranking;
    for (const auto& [id, object] : m_Objects) {
        const auto path = paths.find(id);
        // An object without a path is left out and takes no place in the limit.
        if (path == paths.end())
            continue;
        // Whole nanoseconds: a total of 10 over 3 runs gives 3.
        ranking.push_back({&path->second, object.total / object.runs, &object});
    }
    // Slowest first; the path settles equal averages, which keeps the order stable between calls.
    const auto before = [](const Ranking& a, const Ranking& b) {
        return a.average != b.average ? a.average > b.average : *a.path < *b.path;
    };
    // A negative limit gives no rows, and one beyond the size gives them all.
    const std::size_t count =
        std::min(ranking.size(), static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
    std::partial_sort(ranking.begin(), ranking.begin() + static_cast<std::ptrdiff_t>(count),
                      ranking.end(), before);
    ResultTable table;
    table.columns = QueryColumns(FleetQuery::Slow);
    for (std::size_t i = 0; i < count; ++i) {
        const Ranking& r = ranking[i];
        table.rows.push_back({{0, *r.path},
                              {r.object->runs, ""},
                              {r.average, ""},
                              {r.object->max_ns, ""},
                              {r.object->max_run, ""}});
    }
    return table;
}

} // namespace archive
} // namespace runjournal
