#include "archive/detail/SqliteSchemaVersion.h"

#include "archive/detail/ArchiveSchema.h"
#include "archive/detail/ArchiveStore.h"
#include "archive/detail/SqliteExec.h"

#include <memory>

namespace runjournal {
namespace archive {

namespace {

class SchemaSession {
public:
    SchemaSession(sqlite3* db, const std::string& path) : m_Db(db), m_Path(path) {}

    void Exec(const std::string& sql) { SqliteExec(m_Db, m_Path, sql); }
    // The first column of the first row of `sql`, 0 when there is no row.
    sqlite3_int64 Number(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_Db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw ArchiveError("archive " + m_Path + ": " + sqlite3_errmsg(m_Db));
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(statement,
                                                                          sqlite3_finalize);
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            return sqlite3_column_int64(statement, 0);
        if (rc != SQLITE_DONE)
            throw ArchiveError("archive " + m_Path + ": " + sqlite3_errmsg(m_Db));
        return 0;
    }
    int Version() { return static_cast<int>(Number("PRAGMA user_version")); }
    // The version of a file made before the version was kept: 0 when it is
    // empty, else by the shape of its runs table.
    int VersionByShape() {
        if (Number("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'runs'") ==
            0)
            return 0;
        return Number("SELECT count(*) FROM pragma_table_info('runs') "
                      "WHERE name = 'object_count'") != 0
                   ? 2
                   : 1;
    }
    [[noreturn]] void Refuse(const std::string& why) {
        throw ArchiveError("archive " + m_Path + ": " + why);
    }

private:
    sqlite3* m_Db;
    const std::string& m_Path;
};

// Version 1 to 2: run_objects worked out from the items as a push writes
// it (per run and object, the items that are not messages; an item counts
// in the times once it has ended), and runs rebuilt with object_count in
// its place (ALTER TABLE ADD COLUMN could only append it).
void UpgradeFrom1(SchemaSession& session) {
    session.Exec(SqliteTable(ArchiveTable("run_objects"), "run_objects"));
    session.Exec("DELETE FROM run_objects");
    // sum() fails on an overflow, as the push refuses such a run.
    session.Exec("INSERT INTO run_objects SELECT i.run, i.object_id, count(*), "
                 "count(CASE WHEN i.end_ns >= i.begin_ns THEN 1 END), "
                 "coalesce(sum(CASE WHEN i.end_ns >= i.begin_ns THEN i.end_ns - i.begin_ns END), "
                 "0), coalesce(max(CASE WHEN i.end_ns >= i.begin_ns THEN i.end_ns - i.begin_ns "
                 "END), -1), r.version FROM items i JOIN runs r ON r.run = i.run "
                 "WHERE i.type <> 9 GROUP BY i.run, i.object_id");
    const TableSpec& runs = ArchiveTable("runs");
    std::string columns;
    for (const Column& column : runs.columns) {
        const std::string name = column.name;
        columns +=
            (columns.empty() ? "" : ", ") +
            (name == "object_count" ? "(SELECT count(*) FROM run_objects o WHERE o.run = runs.run)"
                                    : name);
    }
    session.Exec(SqliteTable(runs, "runs_upgraded"));
    session.Exec("INSERT INTO runs_upgraded SELECT " + columns + " FROM runs");
    session.Exec("DROP TABLE runs");
    session.Exec("ALTER TABLE runs_upgraded RENAME TO runs");
}

} // namespace

void PrepareSqliteSchema(sqlite3* db, const std::string& path, SchemaUse use) {
    SchemaSession session(db, path);
    const auto refuseNewer = [&](int version) {
        if (version > kSchemaVersion)
            session.Refuse("made by a newer rj (schema version " + std::to_string(version) +
                           "; this rj knows versions up to " + std::to_string(kSchemaVersion) +
                           "): use that rj or a newer one");
    };
    const int kept = session.Version();
    refuseNewer(kept);
    if (kept == kSchemaVersion)
        return;
    // Checked again under the write lock: another process may be doing the same.
    session.Exec("BEGIN IMMEDIATE");
    try {
        int version = session.Version();
        refuseNewer(version);
        if (version == 0)
            version = session.VersionByShape();
        if (version == 1) {
            if (use == SchemaUse::Read)
                session.Refuse("made by an older rj (schema version 1: no run_objects, no "
                               "runs.object_count); any push (rj archive add --archive " +
                               path + " ...) upgrades it in place");
            UpgradeFrom1(session);
        }
        for (const std::string& statement : SqliteSchema())
            session.Exec(statement);
        session.Exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
        session.Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace archive
} // namespace runjournal
