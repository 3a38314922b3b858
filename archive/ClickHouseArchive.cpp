// The ClickHouse archive: ReplacingMergeTree tables on every server of a
// cluster, Distributed tables over them, sharded by run (objects by their
// id). Rows go in as RowBinary over HTTP; the queries read through the
// Distributed tables with FINAL, so that copies of a row that the servers
// have not merged yet count once, and keep only the items below the item
// count of their run's newest runs row (a run whose push was cut short
// shows as it was before, and items a push of a newer version put in
// before its runs row stay out of sight).
#include "archive/detail/ArchiveSchema.h"
#include "archive/detail/ArchiveStore.h"
#include "archive/detail/ClickHouseHttp.h"
#include "archive/detail/FieldQuerySql.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sstream>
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

std::string QuerySql(FleetQuery query, const std::string& db, const FleetFilter& filter) {
    const std::string since = std::to_string(filter.since_ns);
    const std::string host = ClickHouseLiteral(filter.host);
    const std::string job = ClickHouseLiteral(filter.job);
    const std::string limit = std::to_string(filter.limit);
    const std::string runFilter = "start_ns >= " + since + " AND (" + host +
                                  " = '' OR host = " + host + ") AND (" + job +
                                  " = '' OR job = " + job + ")";
    // Each shard joins its items with its own runs (a run's rows all live
    // on one shard): the newest runs row of each run passing the filter.
    const std::string runs = "(SELECT run, argMax(start_ns, version) AS r_start, "
                             "argMax(item_count, version) AS r_items, argMax(host, version) AS "
                             "r_host, argMax(job, version) AS r_job FROM " +
                             db + ".runs_local GROUP BY run HAVING r_start >= " + since + " AND (" +
                             host + " = '' OR r_host = " + host + ") AND (" + job +
                             " = '' OR r_job = " + job + "))";
    const std::string items = db + ".items FINAL ANY INNER JOIN " + runs + " USING run";
    // The objects with a failed row (in any copy: the exact count follows),
    // found once and sent to every shard, so that only their items are
    // grouped.
    const std::string failed = "(SELECT DISTINCT object_id FROM " + db +
                               ".items WHERE status = 2 AND (type = 9 OR error_count = 0) AND "
                               "object_id != 0)";
    const std::string paths =
        "(SELECT object_id, min(path) AS path FROM " + db + ".objects GROUP BY object_id)";
    switch (query) {
    case FleetQuery::Runs:
        return "SELECT run, host, job, start_ns, greatest(end_ns - start_ns, 0), status, "
               "item_count, fatal_count, warning_count, clean_end, source_path FROM " +
               db + ".runs FINAL WHERE " + runFilter +
               " ORDER BY start_ns DESC, toInt64(run) DESC LIMIT " + limit;
    case FleetQuery::Failing:
        return "SELECT path, failed_runs, seen_runs, last_ns, last_run, message FROM ("
               "SELECT object_id, sum(failed) AS failed_runs, count() AS seen_runs, "
               "maxIf(r_start, failed = 1) AS last_ns, "
               "argMaxIf(run, tuple(r_start, toInt64(run)), failed = 1) AS last_run, "
               "minIf(message, messages > 0) AS message FROM ("
               "SELECT object_id, run, any(r_start) AS r_start, max(status = 2 AND (type = 9 OR "
               "error_count = 0)) AS failed, "
               "countIf(type = 9 AND status = 2) AS messages, "
               "minIf(name, type = 9 AND status = 2) AS message FROM " +
               items + " WHERE object_id != 0 AND idx < r_items AND object_id GLOBAL IN " + failed +
               " GROUP BY object_id, run) "
               "GROUP BY object_id HAVING failed_runs > 0) ANY INNER JOIN " +
               paths + " USING object_id ORDER BY failed_runs DESC, path LIMIT " + limit;
    case FleetQuery::Warnings:
        return "SELECT name, count() AS runs, sum(n) AS total, min(r_start), max(r_start), "
               "argMax(run, tuple(r_start, toInt64(run))) FROM ("
               "SELECT name, run, any(r_start) AS r_start, count() AS n FROM " +
               items +
               " WHERE type = 9 AND status = 1 AND idx < r_items GROUP BY name, run) "
               "GROUP BY name ORDER BY runs DESC, total DESC, name LIMIT " +
               limit;
    case FleetQuery::Slow:
        return "SELECT path, runs, avg_ns, max_ns, slowest_run FROM ("
               "SELECT object_id, count() AS runs, intDiv(sum(ns), count()) AS avg_ns, "
               "max(ns) AS max_ns, argMax(run, tuple(ns, toInt64(run))) AS slowest_run FROM ("
               "SELECT object_id, run, sum(end_ns - begin_ns) AS ns FROM " +
               items +
               " WHERE type != 9 AND end_ns >= begin_ns AND idx < r_items "
               "GROUP BY object_id, run) GROUP BY object_id) ANY INNER JOIN " +
               paths + " USING object_id ORDER BY avg_ns DESC, path LIMIT " + limit;
    case FleetQuery::Fields:
        return ClickHouseFieldSql(db, runs, paths, ClickHouseLiteral(filter.key), limit);
    case FleetQuery::Trend:
        break;
    }
    return "SELECT * FROM (SELECT intDiv(start_ns, 86400000000000) AS day, count(), "
           "sum(status = 2), sum(status = 1), sum(fatal_count), sum(warning_count), "
           "sum(item_count), sum(greatest(end_ns - start_ns, 0)) FROM " +
           db + ".runs FINAL WHERE " + runFilter + " GROUP BY day ORDER BY day DESC LIMIT " +
           limit + ") ORDER BY day";
}

template <typename Row> void AppendRows(std::string& out, const Row& row) {
    RowBinary writer{out};
    row.Visit(writer);
}

class ClickHouseArchive : public ArchiveStore {
public:
    explicit ClickHouseArchive(const std::string& address) : m_Address(ParseAddress(address)) {
        for (const Server& server : m_Address.servers)
            m_Servers.push_back(std::make_unique<ClickHouseHttp>(server.host, server.port));
        for (auto& server : m_Servers) {
            const std::string answer =
                server->Query("EXISTS TABLE " + m_Address.database + ".runs");
            if (answer.compare(0, 1, "1") != 0)
                throw ArchiveError("clickhouse " + server->Name() + ": no archive in database " +
                                   m_Address.database +
                                   ": create it on every server of the cluster with the "
                                   "statements of rj archive schema --clickhouse");
        }
    }

    const char* Engine() const override { return "clickhouse"; }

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
        std::vector<std::string> items(shards), fields(shards), objects(shards), runRows(shards);
        for (const RunRows* rows : runs) {
            const std::size_t shard = rows->run.run % shards;
            for (const ItemRow& item : rows->items)
                AppendRows(items[shard], item);
            for (const FieldRow& field : rows->fields)
                AppendRows(fields[shard], field);
            for (const ObjectRow& object : rows->objects)
                AppendRows(objects[object.object_id % shards], object);
            AppendRows(runRows[shard], rows->run);
        }
        const bool direct = shards > 1;
        const std::string suffix = direct ? "_local" : "";
        const std::string settings = direct ? "" : "insert_distributed_sync=1";
        // Items and objects on every shard first; the runs rows, which mark
        // the runs archived, only once all of them are in.
        Parallel(shards, [&](std::size_t shard) {
            if (!items[shard].empty())
                m_Servers[shard]->Insert("INSERT INTO " + m_Address.database + ".items" + suffix +
                                             " FORMAT RowBinary",
                                         items[shard], settings);
            if (!fields[shard].empty())
                m_Servers[shard]->Insert("INSERT INTO " + m_Address.database + ".item_fields" +
                                             suffix + " FORMAT RowBinary",
                                         fields[shard], settings);
            if (!objects[shard].empty())
                m_Servers[shard]->Insert("INSERT INTO " + m_Address.database + ".objects" + suffix +
                                             " FORMAT RowBinary",
                                         objects[shard], settings);
        });
        Parallel(shards, [&](std::size_t shard) {
            if (!runRows[shard].empty())
                m_Servers[shard]->Insert("INSERT INTO " + m_Address.database + ".runs" + suffix +
                                             " FORMAT RowBinary",
                                         runRows[shard], settings);
        });
    }

    ResultTable Query(FleetQuery query, const FleetFilter& filter) override {
        ResultTable table;
        table.columns = QueryColumns(query);
        // The item queries group per object and run first: every run lives
        // on one shard, and every object's rows on one shard, so each shard
        // finishes those groups itself and the first server only gathers
        // them, instead of merging partial groups of every shard.
        const bool perRun = query == FleetQuery::Failing || query == FleetQuery::Warnings ||
                            query == FleetQuery::Slow;
        const std::string answer =
            m_Servers[0]->Query(QuerySql(query, m_Address.database, filter) + " FORMAT TSV",
                                perRun ? "distributed_group_by_no_merge=1" : "");
        for (std::vector<std::string>& fields : TsvRows(answer)) {
            if (fields.size() != table.columns.size())
                throw ArchiveError("clickhouse " + m_Servers[0]->Name() +
                                   ": unexpected answer to " + QueryName(query));
            std::vector<Value> row(fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (table.columns[i].kind == ValueKind::Text)
                    row[i].text = std::move(fields[i]);
                else if (table.columns[i].kind == ValueKind::Real)
                    row[i].real = RealValue(std::strtod(fields[i].c_str(), nullptr));
                else
                    row[i].number = ParseNumber(fields[i]);
            }
            table.rows.push_back(std::move(row));
        }
        return table;
    }

private:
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

    Address m_Address;
    std::vector<std::unique_ptr<ClickHouseHttp>> m_Servers;
};

} // namespace

std::unique_ptr<ArchiveStore> OpenClickHouseArchive(const std::string& address) {
    return std::make_unique<ClickHouseArchive>(address);
}

} // namespace archive
} // namespace runjournal
