// The slow query's answer from one pass over the objects' rows of the runs
// (run_objects: an object's ended items summed in one run), in any order:
// per object, the average over its runs and the longest run. The pass keeps
// one entry per object, so it needs neither a sort nor an index in object
// order.
#pragma once

#include "archive/detail/FleetQueries.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace runjournal {
namespace archive {

class SlowObjects {
public:
    // One object's time in one run (each pair once). Throws ArchiveError
    // when the object's total overflows 64 bits.
    void Add(std::int64_t run, std::int64_t object, std::int64_t ns);
    // The `limit` objects of the longest average (then by path), each with
    // its runs, average, longest run's duration and that run (a tie goes to
    // the greatest id as a signed number); `paths` names each object (one
    // without a path is left out).
    ResultTable Ranked(const std::unordered_map<std::int64_t, std::string>& paths,
                       std::int64_t limit) const;

private:
    struct Object {
        std::int64_t runs = 0, total = 0;
        std::int64_t max_ns = -1, max_run = 0;
    };
    std::unordered_map<std::int64_t, Object> m_Objects;
};

} // namespace archive
} // namespace runjournal
