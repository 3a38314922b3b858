// The field query's SQL in each engine (FleetQuery::Fields): per object, the
// values of one numeric field (INTEGER or REAL) on its items and on the
// messages below it, in the runs the filter keeps: in how many runs it had
// one, how many values, their least, greatest and mean. Objects in path order.
#pragma once

#include <string>

namespace runjournal {
namespace archive {

// SQLite: `runs` is the filtered runs' CTE "WITH r AS (...) " and `paths` the
// objects' first spellings; parameters ?1 to ?4 as the other queries', ?5
// the key.
std::string SqliteFieldSql(const std::string& runs, const std::string& paths);

// ClickHouse, on each shard (distributed_group_by_no_merge): `runs` is the
// subquery of the shard's filtered runs (run, r_items, ...), `cleanRuns` the
// condition that keeps the rows of the clean runs at their newest version,
// `dirty` the other runs (ids or a subquery; empty for none), `paths` the
// objects' first spellings, `key` and `limit` SQL literals.
std::string ClickHouseFieldSql(const std::string& db, const std::string& runs,
                               const std::string& cleanRuns, const std::string& dirty,
                               const std::string& paths, const std::string& key,
                               const std::string& limit);

} // namespace archive
} // namespace runjournal
