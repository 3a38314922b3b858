// The SQLite archive: one file, one transaction per run.
#include "archive/detail/ArchiveSchema.h"
#include "archive/detail/ArchiveStore.h"
#include "archive/detail/FieldQuerySql.h"
#include "archive/detail/SlowObjects.h"
#include "archive/detail/SqliteExec.h"
#include "archive/detail/SqliteSchemaVersion.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

namespace runjournal {
namespace archive {

namespace {

// The runs a query looks at, with its parameters ?1 (since), ?2 (host, ''
// for all), ?3 (job, '' for all); ?4 is the row limit, ?5 the field query's
// key, ?6 1 when every run passes (the items need not be checked against r).
const char* const kFilteredRuns = "WITH r AS (SELECT run, start_ns FROM runs WHERE start_ns >= ?1 "
                                  "AND (?2 = '' OR host = ?2) AND (?3 = '' OR job = ?3)) ";

std::string QuerySql(FleetQuery query) {
    const std::string runs = kFilteredRuns;
    // An object's path as the spelling that sorts first.
    const std::string paths =
        "(SELECT object_id, min(path) AS path FROM objects GROUP BY object_id)";
    switch (query) {
    case FleetQuery::Runs:
        return "SELECT run, host, job, start_ns, max(end_ns - start_ns, 0), status, item_count, "
               "fatal_count, warning_count, clean_end, source_path FROM runs WHERE start_ns >= ?1 "
               "AND (?2 = '' OR host = ?2) AND (?3 = '' OR job = ?3) "
               "ORDER BY start_ns DESC, run DESC LIMIT ?4";
    case FleetQuery::Failing:
        // Per object and run first: whether it failed there (a FATAL
        // message of its own, or a FATAL status that no message below it
        // explains: the objects above a failure, which a roll-up marks
        // FATAL too, are not counted), and the first FATAL message's text;
        // then per object.
        return runs +
               // The objects that failed anywhere first, from one pass over
               // the items; then only their items are grouped.
               ", f AS MATERIALIZED (SELECT DISTINCT i.object_id AS object_id FROM items i "
               "JOIN r ON r.run = i.run WHERE i.status = 2 AND (i.type = 9 OR i.error_count = 0) "
               "AND i.object_id <> 0)"
               ", a AS MATERIALIZED (SELECT i.object_id AS object_id, i.run AS run, "
               "r.start_ns AS start_ns, max(i.status = 2 AND (i.type = 9 OR i.error_count = 0)) AS "
               "failed, "
               "min(CASE WHEN i.type = 9 AND i.status = 2 THEN i.name END) AS message "
               "FROM items i JOIN r ON r.run = i.run WHERE i.object_id IN (SELECT object_id FROM "
               "f) "
               "GROUP BY i.object_id, i.run), "
               "s AS (SELECT object_id, sum(failed) AS failed_runs, count(*) AS seen_runs, "
               "max(CASE WHEN failed THEN start_ns END) AS last_ns, min(message) AS message "
               "FROM a GROUP BY object_id HAVING sum(failed) > 0), "
               "l AS (SELECT object_id, run FROM (SELECT object_id, run, row_number() OVER "
               "(PARTITION BY object_id ORDER BY start_ns DESC, run DESC) AS n FROM a "
               "WHERE failed) WHERE n = 1) "
               "SELECT o.path, s.failed_runs, s.seen_runs, s.last_ns, l.run, "
               "coalesce(s.message, '') FROM s JOIN l ON l.object_id = s.object_id "
               "JOIN " +
               paths +
               " o ON o.object_id = s.object_id "
               "ORDER BY s.failed_runs DESC, o.path LIMIT ?4";
    case FleetQuery::Warnings:
        return runs +
               ", g AS MATERIALIZED (SELECT i.name AS name, i.run AS run, r.start_ns AS start_ns, "
               "count(*) AS n FROM items i JOIN r ON r.run = i.run "
               "WHERE i.type = 9 AND i.status = 1 GROUP BY i.name, i.run), "
               "s AS (SELECT name, count(*) AS runs, sum(n) AS n, min(start_ns) AS first_ns, "
               "max(start_ns) AS last_ns FROM g GROUP BY name), "
               "l AS (SELECT name, run FROM (SELECT name, run, row_number() OVER "
               "(PARTITION BY name ORDER BY start_ns DESC, run DESC) AS k FROM g) WHERE k = 1) "
               "SELECT s.name, s.runs, s.n, s.first_ns, s.last_ns, l.run FROM s "
               "JOIN l ON l.name = s.name ORDER BY s.runs DESC, s.n DESC, s.name LIMIT ?4";
    case FleetQuery::Slow:
        // Each object's time in each run, for SlowObjects: grouping the rows
        // by object in SQL sorts them all, and an index in object order
        // costs every push a write of most of its pages.
        return runs + "SELECT o.run, o.object_id, o.timed_ns FROM run_objects o "
                      "WHERE o.timed_items > 0 AND (?6 OR o.run IN (SELECT run FROM r))";
    case FleetQuery::Fields:
        return SqliteFieldSql(runs, paths);
    case FleetQuery::Trend:
        break;
    }
    return "SELECT * FROM (SELECT start_ns / 86400000000000 AS day, count(*), sum(status = 2), "
           "sum(status = 1), sum(fatal_count), sum(warning_count), sum(item_count), "
           "sum(max(end_ns - start_ns, 0)) FROM runs WHERE start_ns >= ?1 "
           "AND (?2 = '' OR host = ?2) AND (?3 = '' OR job = ?3) "
           "GROUP BY day ORDER BY day DESC LIMIT ?4) ORDER BY day";
}

// Lets a Statement finalize itself when it goes out of scope, also when an exception passes
// through.
struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Binds a row's fields in order to a prepared INSERT.
struct Binder {
    sqlite3_stmt* statement;
    // SQLite numbers parameters from 1. The count runs on across rows when one Binder visits
    // several: an ItemRow binds 14 values, so the second row starts at 15.
    int position = 1;
    void Id(std::uint64_t value) {
        // SQLite integers are signed, so an id above 2^63 - 1 is stored as a negative number with
        // the same bits; IdText casts it back.
        sqlite3_bind_int64(statement, position++, static_cast<sqlite3_int64>(value));
    }
    void Int(std::int64_t value) { sqlite3_bind_int64(statement, position++, value); }
    // SQLite keeps no NaN: it binds as NULL, the one value its real columns take beside numbers.
    void Real(double value) { sqlite3_bind_double(statement, position++, value); }
    void Text(const std::string& value) {
        // SQLITE_STATIC makes SQLite keep the pointer and not a copy, so the row must stay alive
        // and unchanged until the statement has been stepped. InsertMany does both in one call.
        // The explicit length keeps zero bytes inside a text.
        sqlite3_bind_text(statement, position++, value.data(), static_cast<int>(value.size()),
                          SQLITE_STATIC);
    }
};

class SqliteArchive : public ArchiveStore {
public:
    SqliteArchive(const std::string& path, Missing missing) : m_Path(path) {
        const int create = missing == Missing::Create ? SQLITE_OPEN_CREATE : 0;
        // One thread at a time uses a connection: no mutex around each call.
        if (sqlite3_open_v2(path.c_str(), &m_Db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | create,
                            nullptr) != SQLITE_OK) {
            const std::string why = m_Db ? sqlite3_errmsg(m_Db) : "out of memory";
            sqlite3_close(m_Db);
            throw ArchiveError("cannot open the archive " + path + ": " + why);
        }
        try {
            Setup(missing);
        } catch (...) {
            // Closed once the statements prepared so far are finalized.
            sqlite3_close_v2(m_Db);
            throw;
        }
    }
    ~SqliteArchive() override {
        m_DeleteItems.reset();
        m_DeleteFields.reset();
        m_DeleteRunObjects.reset();
        m_InsertRunObject.reset();
        m_InsertRunObjects.reset();
        m_InsertField.reset();
        m_InsertRun.reset();
        m_InsertItem.reset();
        m_InsertItems.reset();
        m_InsertObject.reset();
        m_Version.reset();
        sqlite3_close(m_Db);
    }

    const char* Engine() const override { return "sqlite"; }

    std::map<std::uint64_t, std::int64_t>
    ArchivedVersions(const std::vector<std::uint64_t>& runs) override {
        // A run the archive does not have gets no entry, which differs from having version 0.
        std::map<std::uint64_t, std::int64_t> versions;
        for (std::uint64_t run : runs) {
            // A statement that has been stepped takes no new bindings until it is reset.
            sqlite3_reset(m_Version.get());
            sqlite3_bind_int64(m_Version.get(), 1, static_cast<sqlite3_int64>(run));
            if (sqlite3_step(m_Version.get()) == SQLITE_ROW)
                versions[run] = sqlite3_column_int64(m_Version.get(), 0);
        }
        // Ends the last read; a statement left on its row would keep a read transaction open.
        sqlite3_reset(m_Version.get());
        return versions;
    }

    void Put(const std::vector<const RunRows*>& runs) override {
        for (const RunRows* rows : runs) {
            Exec("BEGIN IMMEDIATE");
            try {
                // The run's rows are deleted, then written with plain
                // inserts, many rows a statement.
                DeleteRun(m_DeleteItems.get(), rows->run.run);
                InsertAll(m_InsertItem.get(), m_InsertItems.get(), rows->items);
                DeleteRun(m_DeleteFields.get(), rows->run.run);
                for (const FieldRow& field : rows->fields)
                    Insert(m_InsertField.get(), field);
                DeleteRun(m_DeleteRunObjects.get(), rows->run.run);
                InsertAll(m_InsertRunObject.get(), m_InsertRunObjects.get(), rows->run_objects);
                // An object (a spelling of it) this archive has written
                // once is there: most of a run's objects were in the last run.
                std::vector<const ObjectRow*> written;
                for (const ObjectRow& object : rows->objects) {
                    if (!Known(object)) {
                        Insert(m_InsertObject.get(), object);
                        written.push_back(&object);
                    }
                }
                Insert(m_InsertRun.get(), rows->run);
                Exec("COMMIT");
                // Known only once committed: a run rolled back wrote none.
                for (const ObjectRow* object : written)
                    m_KnownObjects[object->object_id].push_back(object->path);
            } catch (...) {
                sqlite3_exec(m_Db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
    }

    ResultTable Query(FleetQuery query, const FleetFilter& filter) override {
        if (query == FleetQuery::Slow)
            return Slow(filter);
        ResultTable table;
        table.columns = QueryColumns(query);
        Statement statement = Prepare(QuerySql(query));
        Bind(statement.get(), filter);
        for (;;) {
            const int rc = sqlite3_step(statement.get());
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                Fail("query " + std::string(QueryName(query)));
            std::vector<Value> row(table.columns.size());
            for (std::size_t i = 0; i < row.size(); ++i) {
                const int column = static_cast<int>(i);
                if (table.columns[i].kind == ValueKind::Text) {
                    const char* text =
                        reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), column));
                    if (text)
                        row[i].text.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(
                                                     statement.get(), column)));
                } else if (table.columns[i].kind == ValueKind::Real) {
                    row[i].real = RealValue(sqlite3_column_double(statement.get(), column));
                } else {
                    row[i].number = sqlite3_column_int64(statement.get(), column);
                }
            }
            table.rows.push_back(std::move(row));
        }
        return table;
    }

private:
    // The connection's settings, the schema, the statements a push uses.
    void Setup(Missing missing) {
        sqlite3_busy_timeout(m_Db, 30000);
        // Write-ahead logging: readers go on while a push writes.
        Exec("PRAGMA journal_mode = WAL");
        Exec("PRAGMA synchronous = NORMAL");
        // The write-ahead log is copied into the file (and both synced) once
        // it holds 64 MiB, not every 4 MiB: a push writes many pages.
        Exec("PRAGMA wal_autocheckpoint = 16384");
        Exec("PRAGMA cache_size = -262144");
        Exec("PRAGMA temp_store = MEMORY");
        PrepareSqliteSchema(m_Db, m_Path,
                            missing == Missing::Create ? SchemaUse::Write : SchemaUse::Read);
        m_DeleteItems = Prepare("DELETE FROM items WHERE run = ?1");
        m_DeleteFields = Prepare("DELETE FROM item_fields WHERE run = ?1");
        m_DeleteRunObjects = Prepare("DELETE FROM run_objects WHERE run = ?1");
        m_InsertRunObject = PrepareInsert("run_objects", "INSERT", 1);
        m_InsertRunObjects = PrepareInsert("run_objects", "INSERT", kRowsPerInsert);
        m_InsertField = PrepareInsert("item_fields", "INSERT");
        m_InsertRun = PrepareInsert("runs", "INSERT OR REPLACE");
        m_InsertItem = PrepareInsert("items", "INSERT", 1);
        m_InsertItems = PrepareInsert("items", "INSERT", kRowsPerInsert);
        m_InsertObject = PrepareInsert("objects", "INSERT OR IGNORE");
        m_Version = Prepare("SELECT version FROM runs WHERE run = ?1");
    }
    static void Bind(sqlite3_stmt* statement, const FleetFilter& filter) {
        sqlite3_bind_int64(statement, 1, filter.since_ns);
        sqlite3_bind_text(statement, 2, filter.host.data(), static_cast<int>(filter.host.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(statement, 3, filter.job.data(), static_cast<int>(filter.job.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int64(statement, 4, filter.limit);
        sqlite3_bind_text(statement, 5, filter.key.data(), static_cast<int>(filter.key.size()),
                          SQLITE_STATIC);
        const bool everyRun = filter.since_ns == std::numeric_limits<std::int64_t>::min() &&
                              filter.host.empty() && filter.job.empty();
        sqlite3_bind_int(statement, 6, everyRun ? 1 : 0);
    }
    ResultTable Slow(const FleetFilter& filter) {
        SlowObjects slow;
        Statement items = Prepare(QuerySql(FleetQuery::Slow));
        Bind(items.get(), filter);
        int rc;
        while ((rc = sqlite3_step(items.get())) == SQLITE_ROW)
            slow.Add(sqlite3_column_int64(items.get(), 0), sqlite3_column_int64(items.get(), 1),
                     sqlite3_column_int64(items.get(), 2));
        if (rc != SQLITE_DONE)
            Fail("query slow");
        // Each object's path, the spelling that sorts first.
        std::unordered_map<std::int64_t, std::string> paths;
        Statement objects = Prepare("SELECT object_id, min(path) FROM objects GROUP BY object_id");
        while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
            const char* path = reinterpret_cast<const char*>(sqlite3_column_text(objects.get(), 1));
            if (!path) // paths are NOT NULL: out of memory
                Fail("query slow");
            paths[sqlite3_column_int64(objects.get(), 0)].assign(
                path, static_cast<std::size_t>(sqlite3_column_bytes(objects.get(), 1)));
        }
        if (rc != SQLITE_DONE)
            Fail("query slow");
        return slow.Ranked(paths, filter.limit);
    }
    [[noreturn]] void Fail(const std::string& what) {
        throw ArchiveError("archive " + m_Path + ": " + what + ": " + sqlite3_errmsg(m_Db));
    }
    void Exec(const std::string& sql) { SqliteExec(m_Db, m_Path, sql); }
    Statement Prepare(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_Db, sql.c_str(), static_cast<int>(sql.size()), &statement,
                               nullptr) != SQLITE_OK)
            Fail("cannot prepare a statement");
        return Statement(statement);
    }
    // VERB INTO table VALUES (?, ...), ... with `rows` rows.
    Statement PrepareInsert(const char* table, const char* verb, std::size_t rows = 1) {
        const TableSpec& spec = ArchiveTable(table);
        std::string sql = std::string(verb) + " INTO " + table + " VALUES ";
        for (std::size_t r = 0; r < rows; ++r) {
            sql += r ? ", (" : "(";
            for (std::size_t i = 0; i < spec.columns.size(); ++i)
                sql += i ? ", ?" : "?";
            sql += ")";
        }
        return Prepare(sql);
    }
    bool Known(const ObjectRow& object) const {
        const auto found = m_KnownObjects.find(object.object_id);
        return found != m_KnownObjects.end() &&
               std::find(found->second.begin(), found->second.end(), object.path) !=
                   found->second.end();
    }
    void Step(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE)
            Fail("cannot write");
    }
    void DeleteRun(sqlite3_stmt* statement, std::uint64_t run) {
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, static_cast<sqlite3_int64>(run));
        Step(statement);
    }
    // `rows` with `many` (kRowsPerInsert rows a statement), the rest with `one`.
    template <typename Row>
    void InsertAll(sqlite3_stmt* one, sqlite3_stmt* many, const std::vector<Row>& rows) {
        std::size_t i = 0;
        for (; i + kRowsPerInsert <= rows.size(); i += kRowsPerInsert)
            InsertMany(many, &rows[i], kRowsPerInsert);
        for (; i < rows.size(); ++i)
            Insert(one, rows[i]);
    }
    template <typename Row> void Insert(sqlite3_stmt* statement, const Row& row) {
        InsertMany(statement, &row, 1);
    }
    template <typename Row>
    void InsertMany(sqlite3_stmt* statement, const Row* rows, std::size_t count) {
        sqlite3_reset(statement);
        Binder binder{statement};
        for (std::size_t i = 0; i < count; ++i)
            rows[i].Visit(binder);
        Step(statement);
    }

    std::string m_Path;
    sqlite3* m_Db = nullptr;
    static const std::size_t kRowsPerInsert = 64;
    Statement m_DeleteItems, m_DeleteFields, m_DeleteRunObjects, m_InsertField, m_InsertRun,
        m_InsertItem, m_InsertItems, m_InsertRunObject, m_InsertRunObjects, m_InsertObject,
        m_Version;
    // The paths (spellings) of each object written by this connection.
    std::unordered_map<std::uint64_t, std::vector<std::string>> m_KnownObjects;
};

} // namespace

// The archive comes back ready for use, with its schema in place; a failed opening throws
// ArchiveError.
std::unique_ptr<ArchiveStore> OpenSqliteArchive(const std::string& path, Missing missing) {
    return std::make_unique<SqliteArchive>(path, missing);
}

} // namespace archive
} // namespace runjournal
