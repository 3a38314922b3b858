#include "archive/detail/FieldQuerySql.h"

namespace runjournal {
namespace archive {

// A field's value as a double: kind 0 is INTEGER, 1 REAL. A NaN (NULL in
// SQLite) is no value to count, bound or average, in either engine.
std::string SqliteFieldSql(const std::string& runs, const std::string& paths) {
    return runs +
           ", v AS MATERIALIZED (SELECT i.object_id AS object_id, f.run AS run, "
           "CASE f.kind WHEN 0 THEN CAST(f.integer AS REAL) ELSE f.real END AS value "
           "FROM item_fields f JOIN r ON r.run = f.run "
           "JOIN items i ON i.run = f.run AND i.idx = f.idx "
           "WHERE f.key = ?5 AND (f.kind = 0 OR (f.kind = 1 AND f.real IS NOT NULL)) "
           "AND i.object_id <> 0), "
           "s AS (SELECT object_id, count(DISTINCT run) AS runs, count(*) AS n, "
           "min(value) AS lo, max(value) AS hi, avg(value) AS mean FROM v GROUP BY object_id) "
           "SELECT o.path, s.runs, s.n, s.lo, s.hi, s.mean FROM s JOIN " +
           paths + " o ON o.object_id = s.object_id ORDER BY o.path LIMIT ?4";
}

// Every run's rows live on one shard: each shard joins its items with its
// own fields of its own filtered runs, in two parts as the other item
// queries (see ClickHouseArchive.cpp), and gives per object totals that add
// up across shards (a run is on one shard only); the first server adds
// them up. Clean runs: their items and field rows at their newest version
// (the copies of a field row a repeated push left there count once).
// The others through FINAL; a field row of an older version of its run
// than its item's (a key the newer version no longer has) is left out, as
// the SQLite archive deletes it.
std::string ClickHouseFieldSql(const std::string& db, const std::string& runs,
                               const std::string& cleanRuns, const std::string& dirty,
                               const std::string& paths, const std::string& key,
                               const std::string& limit) {
    const std::string select =
        "SELECT object_id, uniqExact(run) AS p_runs, count() AS p_n, min(value) AS p_lo, "
        "max(value) AS p_hi, sum(value) AS p_sum FROM ";
    const std::string value = "if(kind = 0, toFloat64(integer), real) AS value";
    const std::string numeric =
        "key = " + key + " AND (kind = 0 OR (kind = 1 AND NOT isNaN(real)))";
    // The items' conditions in PREWHERE: they are read before the join. An
    // ANY join takes one of the copies of a field row.
    std::string parts = select + db + ".items ANY INNER JOIN (SELECT run, idx, " + value +
                        " FROM " + db + ".item_fields_local WHERE " + cleanRuns + " AND " +
                        numeric + ") USING (run, idx) PREWHERE " + cleanRuns +
                        " AND object_id != 0 GROUP BY object_id";
    if (!dirty.empty())
        parts += " UNION ALL " + select + db +
                 ".items FINAL ANY INNER JOIN (SELECT run, idx, value, field_version FROM "
                 "(SELECT run, idx, " +
                 value + ", version AS field_version FROM " + db +
                 ".item_fields_local FINAL WHERE run IN (" + dirty + ") AND " + numeric +
                 ") ANY INNER JOIN " + runs +
                 " USING run WHERE idx < r_items) USING (run, idx) WHERE run IN (" + dirty +
                 ") AND object_id != 0 AND field_version = version GROUP BY object_id";
    return "SELECT path, runs, n, lo, hi, mean FROM (SELECT object_id, sum(p_runs) AS runs, "
           "sum(p_n) AS n, min(p_lo) AS lo, max(p_hi) AS hi, sum(p_sum) / n AS mean FROM (" +
           parts + ") GROUP BY object_id) ANY INNER JOIN " + paths +
           " USING object_id ORDER BY path LIMIT " + limit;
}

} // namespace archive
} // namespace runjournal
