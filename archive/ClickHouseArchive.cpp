// The ClickHouse archive: ReplacingMergeTree tables on every server of a
// cluster, Distributed tables over them, sharded by run (objects by their
// id). Rows go in as RowBinary over HTTP; the queries read through the
// Distributed tables so that copies of a row that the servers have not
// merged yet count once, and keep only the items below the item count of
// their run's newest runs row (a run whose push was cut short shows as it
// was before, and items a push of a newer version put in before its runs
// row stay out of sight): see ClickHouseSql.
#include "archive/detail/ArchiveSchema.h"
#include "archive/detail/ArchiveStore.h"
#include "archive/detail/ClickHouseHttp.h"
#include "archive/detail/FieldQuerySql.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace runjournal {
namespace archive {

namespace {

struct Server {
    std::string host;
    int port;
};

struct Address {
    std::vector<Server> servers;
    std::string database;
};

Address ParseAddress(const std::string& address) {
    const std::string scheme = "clickhouse://";
    const auto bad = [&](const std::string& why) {
        return ArchiveError("bad archive address " + address + ": " + why +
                            " (clickhouse://HOST:PORT/DB or clickhouse://H1:P1,H2:P2,.../DB)");
    };
    if (address.compare(0, scheme.size(), scheme) != 0)
        throw bad("not clickhouse://");
    const std::string rest = address.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos)
        throw bad("no database");
    Address parsed;
    parsed.database = rest.substr(slash + 1);
    if (!IsSqlName(parsed.database))
        throw bad("the database must be a name of letters, digits and _");
    std::stringstream servers(rest.substr(0, slash));
    std::string server;
    while (std::getline(servers, server, ',')) {
        const std::size_t colon = server.rfind(':');
        if (colon == std::string::npos || colon == 0)
            throw bad("no port in " + server);
        char* end = nullptr;
        const long port = std::strtol(server.c_str() + colon + 1, &end, 10);
        if (*end != '\0' || port <= 0 || port > 65535)
            throw bad("bad port in " + server);
        const std::string host = server.substr(0, colon);
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '[' &&
                c != ']' && c != ':')
                throw bad("bad host " + host);
        parsed.servers.push_back({host, static_cast<int>(port)});
    }
    if (parsed.servers.empty())
        throw bad("no server");
    return parsed;
}

// A row's fields in ClickHouse's RowBinary: integers of 8 bytes, little
// endian; a string as its length (a varint) and its bytes.
struct RowBinary {
    std::string& out;
    void Fixed(std::uint64_t value) {
        char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<char>(value >> (8 * i));
        out.append(bytes, 8);
    }
    void Id(std::uint64_t value) { Fixed(value); }
    void Int(std::int64_t value) { Fixed(static_cast<std::uint64_t>(value)); }
    void Real(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Fixed(bits);
    }
    void Text(const std::string& value) {
        std::uint64_t size = value.size();
        while (size >= 0x80) {
            out += static_cast<char>((size & 0x7f) | 0x80);
            size >>= 7;
        }
        out += static_cast<char>(size);
        out += value;
    }
};

// One field of an answer in TabSeparated, unescaped.
std::string Unescaped(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char c = field[++i];
        switch (c) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '0':
            out += '\0';
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::vector<std::vector<std::string>> TsvRows(const std::string& answer) {
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    while (start < answer.size()) {
        std::size_t end = answer.find('\n', start);
        if (end == std::string::npos)
            end = answer.size();
        std::vector<std::string> fields;
        std::size_t field = start;
        for (std::size_t i = start; i <= end; ++i)
            if (i == end || answer[i] == '\t') {
                fields.push_back(Unescaped(answer.substr(field, i - field)));
                field = i + 1;
            }
        rows.push_back(std::move(fields));
        start = end + 1;
    }
    return rows;
}

std::int64_t ParseNumber(const std::string& text) {
    // UInt64 ids come back in decimal; keep their bits.
    if (!text.empty() && text[0] == '-')
        return std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<std::int64_t>(std::strtoull(text.c_str(), nullptr, 10));
}

// The SQL of the fleet queries. Copies of a row that the servers have not
// merged yet must count once, and a run shows as its newest runs row says
// (the items below its item count, at its version). Most runs have no such
// copies, and FINAL, which merges every row of the table on the fly, costs
// more than the rest of a query: so the runs are sorted in two first
// (DirtyRuns, on every shard, against the table the query reads: items, or
// run_objects for slow).
//   - A clean run has exactly its count of rows in that table (its item
//     count, its object count), all at the version of its newest runs row:
//     its rows at that version are read as they are.
//   - Any other run (a push cut short and repeated, a journal that grew, a
//     run not merged yet) is read from its items through FINAL, keeping the
//     items below its newest item count.
// A run lives on one shard and is in one part only, so the parts never
// count a run twice; a run that changes between the two questions is read
// at one version (a push writes its runs row last). Each part groups on
// its shard by the answer's key (object or message text) with aggregates
// that add up across shards (runs counted per shard: a run is on one shard
// only); the first server totals those partial rows.
class ClickHouseSql {
public:
    ClickHouseSql(const std::string& db, const FleetFilter& filter)
        : m_Db(db), m_Filter(filter), m_Host(ClickHouseLiteral(filter.host)),
          m_Job(ClickHouseLiteral(filter.job)) {}

    // The runs that pass the filter and have other than exactly one copy of
    // each of their rows in the table `query` reads (run_objects for slow,
    // else items) at their newest version: on each shard (OnShard, for a
    // query's IN), or all of them.
    std::string DirtyRunsOnShard(FleetQuery query) const {
        const bool slow = query == FleetQuery::Slow;
        const std::string rows = "(SELECT run, count() AS n, min(version) AS lo, max(version) "
                                 "AS hi FROM " +
                                 m_Db + (slow ? ".run_objects_local" : ".items_local") +
                                 " GROUP BY run)";
        return "SELECT run FROM " + Runs() + " ANY LEFT JOIN " + rows +
               " USING run WHERE NOT (n = " + (slow ? "r_objects" : "r_items") +
               " AND lo = r_version AND hi = r_version)";
    }
    std::string DirtyRuns(FleetQuery query) const {
        return "SELECT DISTINCT run FROM " + m_Db + ".runs WHERE run IN (" +
               DirtyRunsOnShard(query) + ")";
    }
    // Those runs, for the queries: decimal ids separated by commas, or
    // DirtyRunsOnShard; empty for none.
    void SetDirtyRuns(std::string runs) { m_Dirty = std::move(runs); }

    std::string Query(FleetQuery query) const {
        const std::string limit = std::to_string(m_Filter.limit);
        switch (query) {
        case FleetQuery::Runs:
            return "SELECT run, host, job, start_ns, greatest(end_ns - start_ns, 0), status, "
                   "item_count, fatal_count, warning_count, clean_end, source_path FROM " +
                   m_Db + ".runs FINAL WHERE " + RunFilter() +
                   " ORDER BY start_ns DESC, toInt64(run) DESC LIMIT " + limit;
        case FleetQuery::Failing:
            // Failed in a run: a FATAL message of its own, or a FATAL status
            // that no message below it explains. Only the objects with a
            // failed row somewhere (in any copy: the exact count follows) are
            // grouped, their set found once and sent to every shard.
            return "SELECT path, failed_runs, seen_runs, last_ns, last_run, message FROM ("
                   "SELECT object_id, sum(p_failed) AS failed_runs, sum(p_seen) AS seen_runs, "
                   "maxIf(p_last, p_failed > 0) AS last_ns, "
                   "argMaxIf(p_last_run, tuple(p_last, toInt64(p_last_run)), p_failed > 0) AS "
                   "last_run, minIf(p_message, p_messages > 0) AS message FROM (" +
                   Parts(
                       "object_id, arrayUniq(groupArrayIf(run, " + kFailedRow +
                           ")) AS p_failed, arrayUniq(groupArray(run)) AS p_seen, maxIf(r_start, " +
                           kFailedRow +
                           ") AS p_last, argMaxIf(run, tuple(r_start, toInt64(run)), " +
                           kFailedRow +
                           ") AS p_last_run, countIf(type = 9 AND status = 2) AS p_messages, "
                           "minIf(name, type = 9 AND status = 2) AS p_message",
                       "object_id != 0 AND object_id GLOBAL IN (SELECT DISTINCT object_id FROM " +
                           m_Db + ".items WHERE " + kFailedRow + " AND object_id != 0)",
                       "object_id", true) +
                   ") GROUP BY object_id HAVING failed_runs > 0) ANY INNER JOIN " + Paths() +
                   " USING object_id ORDER BY failed_runs DESC, path LIMIT " + limit;
        case FleetQuery::Warnings:
            return "SELECT name, sum(p_runs) AS runs, sum(p_count) AS total, min(p_first), "
                   "max(p_last), argMax(p_last_run, tuple(p_last, toInt64(p_last_run))) FROM (" +
                   Parts("name, arrayUniq(groupArray(run)) AS p_runs, count() AS p_count, "
                         "min(r_start) AS "
                         "p_first, max(r_start) AS p_last, argMax(run, tuple(r_start, "
                         "toInt64(run))) AS p_last_run",
                         "type = 9 AND status = 1", "name", true) +
                   ") GROUP BY name ORDER BY runs DESC, total DESC, name LIMIT " + limit;
        case FleetQuery::Slow:
            throw std::logic_error("slow is asked in two steps: SlowRanking, SlowestRuns");
        case FleetQuery::Fields:
            return ClickHouseFieldSql(m_Db, Runs(), CleanRuns(), m_Dirty, Paths(),
                                      ClickHouseLiteral(m_Filter.key), limit);
        case FleetQuery::Trend:
            break;
        }
        return "SELECT * FROM (SELECT intDiv(start_ns, 86400000000000) AS day, count(), "
               "sum(status = 2), sum(status = 1), sum(fatal_count), sum(warning_count), "
               "sum(item_count), sum(greatest(end_ns - start_ns, 0)) FROM " +
               m_Db + ".runs FINAL WHERE " + RunFilter() +
               " GROUP BY day ORDER BY day DESC LIMIT " + limit + ") ORDER BY day";
    }

    // The objects (that have a path) by their average, without their paths,
    // which sort those of one average: object_id, runs, avg_ns. `least`
    // keeps those of that average or more (empty: all), `limit` the first
    // ones (empty: all).
    std::string SlowRanking(const std::string& least, const std::string& limit) const {
        return "SELECT object_id, runs, avg_ns FROM (SELECT object_id, sum(p_runs) AS runs, "
               "intDiv(sum(p_ns), runs) AS avg_ns FROM (" +
               SlowParts("count() AS p_runs, sum(ns) AS p_ns", "") +
               ") GROUP BY object_id) WHERE object_id IN (SELECT DISTINCT object_id FROM " + m_Db +
               ".objects)" + (least.empty() ? "" : " AND avg_ns >= " + least) +
               " ORDER BY avg_ns DESC" + (limit.empty() ? "" : " LIMIT " + limit);
    }
    // For each of `objects` (decimal ids): its path, the longest run's time
    // and that run (a tie goes to the greatest id as a signed number).
    std::string SlowestRuns(const std::string& objects) const {
        return "SELECT object_id, path, max_ns, max_run FROM (SELECT object_id, max(p_max) AS "
               "max_ns, argMax(p_max_run, tuple(p_max, toInt64(p_max_run))) AS max_run FROM (" +
               SlowParts("max(ns) AS p_max, argMax(run, tuple(ns, toInt64(run))) AS p_max_run",
                         " AND object_id IN (" + objects + ")") +
               ") GROUP BY object_id) ANY INNER JOIN (SELECT object_id, min(path) AS path FROM " +
               m_Db + ".objects WHERE object_id IN (" + objects +
               ") GROUP BY object_id) USING object_id";
    }

private:
    std::string RunFilter() const {
        return "start_ns >= " + std::to_string(m_Filter.since_ns) + " AND (" + m_Host +
               " = '' OR host = " + m_Host + ") AND (" + m_Job + " = '' OR job = " + m_Job + ")";
    }
    // On each shard: the newest runs row of each of its runs that passes the filter.
    std::string Runs() const {
        return "(SELECT run, argMax(start_ns, version) AS r_start, argMax(item_count, version) "
               "AS r_items, argMax(object_count, version) AS r_objects, max(version) AS "
               "r_version FROM " +
               m_Db +
               ".runs_local GROUP BY run HAVING r_start >= " + std::to_string(m_Filter.since_ns) +
               " AND (" + m_Host + " = '' OR argMax(host, version) = " + m_Host + ") AND (" +
               m_Job + " = '' OR argMax(job, version) = " + m_Job + "))";
    }
    // The items of the filtered runs, once each, in two parts (see above),
    // grouped by `group` on each shard. `start`: each row has its run's start
    // as r_start.
    std::string Parts(const std::string& select, const std::string& where, const std::string& group,
                      bool start) const {
        std::string sql = "SELECT " + select + " FROM " + m_Db + ".items" +
                          (start ? RunsJoin() : "") + " WHERE " + CleanRuns() + " AND " + where +
                          " GROUP BY " + group;
        if (!m_Dirty.empty())
            sql += " UNION ALL " + DirtyItems(select, where, group);
        return sql;
    }
    // The rows of the clean runs: at their newest version, the dirty ones left out.
    std::string CleanRuns() const {
        return "(run, version) IN (SELECT run, r_version FROM " + Runs() + ")" +
               (m_Dirty.empty() ? "" : " AND run NOT IN (" + m_Dirty + ")");
    }
    // The items of the dirty runs, once each, below their newest item count.
    std::string DirtyItems(const std::string& select, const std::string& where,
                           const std::string& group) const {
        return "SELECT " + select + " FROM " + m_Db + ".items FINAL" + RunsJoin() +
               " WHERE run IN (" + m_Dirty + ") AND idx < r_items AND " + where + " GROUP BY " +
               group;
    }
    std::string RunsJoin() const { return " ANY INNER JOIN " + Runs() + " USING run"; }
    // `aggregates` per object on each shard over each object's time in each
    // run (run, object_id, ns): from the run_objects rows of the clean runs
    // and the items of the others. `where` narrows both (" AND ...").
    std::string SlowParts(const std::string& aggregates, const std::string& where) const {
        const std::string select = "SELECT object_id, " + aggregates + " FROM (";
        std::string sql = select + "SELECT run, object_id, timed_ns AS ns FROM " + m_Db +
                          ".run_objects WHERE " + CleanRuns() + " AND timed_items > 0" + where +
                          ") GROUP BY object_id";
        if (!m_Dirty.empty())
            sql += " UNION ALL " + select +
                   DirtyItems("object_id, run, sum(end_ns - begin_ns) AS ns", kTimedObject + where,
                              "object_id, run") +
                   ") GROUP BY object_id";
        return sql;
    }
    // Each object's path, the spelling that sorts first.
    std::string Paths() const {
        return "(SELECT object_id, min(path) AS path FROM " + m_Db + ".objects GROUP BY object_id)";
    }

    static const std::string kFailedRow, kTimedObject;
    std::string m_Db;
    FleetFilter m_Filter;
    std::string m_Host, m_Job; // as literals
    std::string m_Dirty;
};

const std::string ClickHouseSql::kFailedRow = "(status = 2 AND (type = 9 OR error_count = 0))";
// The items that count in an object's time: not messages, and ended.
const std::string ClickHouseSql::kTimedObject = "type != 9 AND end_ns >= begin_ns";

template <typename Row> void AppendRows(std::string& out, const Row& row) {
    RowBinary writer{out};
    row.Visit(writer);
}

class ClickHouseArchive : public ArchiveStore {
public:
    explicit ClickHouseArchive(const std::string& address) : m_Address(ParseAddress(address)) {
        for (const Server& server : m_Address.servers)
            m_Servers.push_back(std::make_unique<ClickHouseHttp>(server.host, server.port));
        for (auto& server : m_Servers)
            CheckSchema(*server);
    }

    const char* Engine() const override { return "clickhouse"; }

    // The tables and columns on `server` against this rj's schema: none
    // there, some missing (an older rj's) or some it does not know (a newer
    // rj's) is an error saying what to do.
    void CheckSchema(ClickHouseHttp& server) {
        const std::string& db = m_Address.database;
        std::set<std::string> found, tables;
        for (const std::vector<std::string>& row :
             TsvRows(server.Query("SELECT table, name FROM system.columns WHERE database = " +
                                  ClickHouseLiteral(db) + " FORMAT TSV"))) {
            if (row.size() == 2) {
                tables.insert(row[0]);
                found.insert(row[0] + "." + row[1]);
            }
        }
        const std::string where = "clickhouse " + server.Name() + ": ";
        if (!tables.count("runs"))
            throw ArchiveError(where + "no archive in database " + db +
                               ": create it on every server of the cluster with the "
                               "statements of rj archive schema --clickhouse");
        std::string missing, unknown;
        const auto add = [](std::string& list, const std::string& what) {
            list += (list.empty() ? "" : ", ") + what;
        };
        for (const TableSpec& table : ArchiveTables()) {
            for (const std::string& name :
                 {std::string(table.name), table.name + std::string("_local")}) {
                if (!tables.count(name)) {
                    add(missing, "table " + name);
                    continue;
                }
                std::set<std::string> expected;
                for (const Column& column : table.columns) {
                    expected.insert(name + "." + column.name);
                    if (!found.count(name + "." + column.name))
                        add(missing, "column " + name + "." + column.name);
                }
                for (const std::string& column : found)
                    if (column.compare(0, name.size() + 1, name + ".") == 0 &&
                        !expected.count(column))
                        add(unknown, "column " + column);
            }
        }
        if (!missing.empty())
            throw ArchiveError(where + "the archive in database " + db +
                               " was made by an older rj (no " + missing +
                               "): create the schema of rj archive schema --clickhouse in a new "
                               "database on every server and push the journals there again "
                               "(rj archive add --archive clickhouse://HOST:PORT/NEWDB ...)");
        if (!unknown.empty())
            throw ArchiveError(where + "the archive in database " + db +
                               " was made by a newer rj (" + unknown +
                               " unknown to this one): use that rj or a newer one");
    }

    std::map<std::uint64_t, std::int64_t>
    ArchivedVersions(const std::vector<std::uint64_t>& runs) override {
        std::map<std::uint64_t, std::int64_t> versions;
        for (std::size_t first = 0; first < runs.size(); first += 1000) {
            std::string list;
            for (std::size_t i = first; i < runs.size() && i < first + 1000; ++i)
                list += (list.empty() ? "" : ",") + std::to_string(runs[i]);
            const std::string answer =
                m_Servers[0]->Query("SELECT run, max(version) FROM " + m_Address.database +
                                    ".runs WHERE run IN (" + list + ") GROUP BY run FORMAT TSV");
            for (const std::vector<std::string>& row : TsvRows(answer))
                if (row.size() == 2)
                    versions[static_cast<std::uint64_t>(ParseNumber(row[0]))] = ParseNumber(row[1]);
        }
        return versions;
    }

    void Put(const std::vector<const RunRows*>& runs) override {
        // With every shard's server listed, each run goes to its shard's
        // local tables, as the Distributed table would send it (the key
        // modulo the shard count, shards of equal weight); otherwise
        // through the Distributed tables, each insert waiting until every
        // shard has its rows.
        const std::size_t shards = m_Servers.size();
        std::vector<std::string> items(shards), fields(shards), runObjects(shards), objects(shards),
            runRows(shards);
        for (const RunRows* rows : runs) {
            const std::size_t shard = rows->run.run % shards;
            for (const ItemRow& item : rows->items)
                AppendRows(items[shard], item);
            for (const FieldRow& field : rows->fields)
                AppendRows(fields[shard], field);
            for (const RunObjectRow& object : rows->run_objects)
                AppendRows(runObjects[shard], object);
            for (const ObjectRow& object : rows->objects)
                AppendRows(objects[object.object_id % shards], object);
            AppendRows(runRows[shard], rows->run);
        }
        const bool direct = shards > 1;
        const std::string suffix = direct ? "_local" : "";
        const std::string settings = direct ? "" : "insert_distributed_sync=1";
        const auto insert = [&](std::size_t shard, const char* table, const std::string& rows) {
            if (!rows.empty())
                m_Servers[shard]->Insert("INSERT INTO " + m_Address.database + "." + table +
                                             suffix + " FORMAT RowBinary",
                                         rows, settings);
        };
        // Every other row on every shard first; the runs rows, which mark
        // the runs archived, only once all of them are in.
        Parallel(shards, [&](std::size_t shard) {
            insert(shard, "items", items[shard]);
            insert(shard, "item_fields", fields[shard]);
            insert(shard, "run_objects", runObjects[shard]);
            insert(shard, "objects", objects[shard]);
        });
        Parallel(shards, [&](std::size_t shard) { insert(shard, "runs", runRows[shard]); });
    }

    ResultTable Query(FleetQuery query, const FleetFilter& filter) override {
        ClickHouseSql sql(m_Address.database, filter);
        ResultTable table;
        table.columns = QueryColumns(query);
        const bool perShard = query != FleetQuery::Runs && query != FleetQuery::Trend;
        if (perShard) {
            // Listed when they are few (most often none), else found again
            // by each shard within the query.
            const std::vector<std::vector<std::string>> runs = Ask(sql.DirtyRuns(query), false);
            std::string dirty;
            for (const std::vector<std::string>& row : runs)
                dirty += (dirty.empty() ? "" : ",") + row.at(0);
            sql.SetDirtyRuns(runs.size() <= kListed ? dirty : sql.DirtyRunsOnShard(query));
        }
        if (query == FleetQuery::Slow)
            return Slow(sql, filter.limit);
        for (std::vector<std::string>& fields : Ask(sql.Query(query), perShard))
            table.rows.push_back(Values(table.columns, fields));
        return table;
    }

private:
    // The slowest objects: ranked by their average first, the first `limit`
    // of them (and any more of the last one's average), then the paths and
    // longest runs of those only, sorted by average, then path: the paths
    // of every object and a tie-break over every object's runs cost more
    // than the ranking.
    ResultTable Slow(const ClickHouseSql& sql, std::int64_t limit) {
        ResultTable table;
        table.columns = QueryColumns(FleetQuery::Slow);
        if (limit < 1)
            return table;
        const std::int64_t more =
            limit < std::numeric_limits<std::int64_t>::max() ? limit + 1 : limit;
        std::vector<std::vector<std::string>> ranked =
            Ask(sql.SlowRanking("", std::to_string(more)), true);
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::int64_t>(limit, static_cast<std::int64_t>(ranked.size())));
        if (ranked.size() > want) {
            if (ranked[want].at(2) == ranked[want - 1].at(2))
                ranked = Ask(sql.SlowRanking(ranked[want - 1].at(2), ""), true);
            else
                ranked.resize(want);
        }
        struct Slowest {
            std::string path, max, run;
        };
        std::map<std::string, Slowest> slowest; // by object_id
        for (std::size_t first = 0; first < ranked.size(); first += kListed) {
            std::string objects;
            for (std::size_t i = first; i < ranked.size() && i < first + kListed; ++i)
                objects += (objects.empty() ? "" : ",") + ranked[i].at(0);
            for (std::vector<std::string>& row : Ask(sql.SlowestRuns(objects), true))
                if (row.size() == 4)
                    slowest[row[0]] = {std::move(row[1]), std::move(row[2]), std::move(row[3])};
        }
        struct Ranked {
            std::int64_t average;
            const std::vector<std::string>* row;
            const Slowest* slowest;
        };
        std::vector<Ranked> rows;
        for (const std::vector<std::string>& row : ranked) {
            const auto found = slowest.find(row.at(0));
            if (row.size() != 3 || found == slowest.end())
                throw ArchiveError("clickhouse " + m_Servers[0]->Name() +
                                   ": unexpected answer to slow");
            rows.push_back({ParseNumber(row[2]), &row, &found->second});
        }
        std::sort(rows.begin(), rows.end(), [](const Ranked& a, const Ranked& b) {
            return a.average != b.average ? a.average > b.average
                                          : a.slowest->path < b.slowest->path;
        });
        if (rows.size() > want)
            rows.resize(want);
        for (const Ranked& r : rows)
            table.rows.push_back(Values(table.columns, {r.slowest->path, (*r.row)[1], (*r.row)[2],
                                                        r.slowest->max, r.slowest->run}));
        return table;
    }

    // The first server's answer to `sql`, as rows of fields. `perShard`:
    // the item queries' groups are finished on each shard (every run lives
    // on one shard, and every object's paths on one shard), and the first
    // server only totals the shards' partial rows.
    std::vector<std::vector<std::string>> Ask(const std::string& sql, bool perShard) {
        return TsvRows(m_Servers[0]->Query(sql + " FORMAT TSV",
                                           perShard ? "distributed_group_by_no_merge=1" : ""));
    }
    std::vector<Value> Values(const std::vector<ResultColumn>& columns,
                              std::vector<std::string> fields) const {
        if (fields.size() != columns.size())
            throw ArchiveError("clickhouse " + m_Servers[0]->Name() + ": unexpected answer");
        std::vector<Value> row(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (columns[i].kind == ValueKind::Text)
                row[i].text = std::move(fields[i]);
            else if (columns[i].kind == ValueKind::Real)
                row[i].real = RealValue(std::strtod(fields[i].c_str(), nullptr));
            else
                row[i].number = ParseNumber(fields[i]);
        }
        return row;
    }

    // Runs `work(shard)` for every shard at once; rethrows the first failure.
    template <typename Work> void Parallel(std::size_t shards, Work work) {
        std::vector<std::exception_ptr> errors(shards);
        std::vector<std::thread> threads;
        for (std::size_t shard = 0; shard < shards; ++shard)
            threads.emplace_back([&, shard] {
                try {
                    work(shard);
                } catch (...) {
                    errors[shard] = std::current_exception();
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        for (std::exception_ptr& error : errors)
            if (error)
                std::rethrow_exception(error);
    }

    // Ids listed in one query at most: a query's text must stay below the
    // servers' 256 KiB.
    static const std::size_t kListed = 5000;
    Address m_Address;
    std::vector<std::unique_ptr<ClickHouseHttp>> m_Servers;
};

} // namespace

std::unique_ptr<ArchiveStore> OpenClickHouseArchive(const std::string& address) {
    return std::make_unique<ClickHouseArchive>(address);
}

} // namespace archive
} // namespace runjournal
