// The archive's tables, described once: every engine's DDL, its insert
// statements and docs/archive.md's column lists come from this description.
#pragma once

#include <string>
#include <vector>

namespace runjournal {
namespace archive {

enum class ColumnKind {
    Id,   // a 64-bit hash (UInt64; SQLite keeps the same bits as a signed INTEGER)
    Int,  // a signed 64-bit integer
    Text, // any bytes
    Real, // a double (REAL; Float64)
};

struct Column {
    const char* name;
    ColumnKind kind;
    const char* meaning;
};

struct TableSpec {
    const char* name;
    const char* meaning;
    std::vector<Column> columns;
    std::vector<const char*> key; // unique in SQLite; the sort key in ClickHouse
    const char* version;          // ClickHouse: ReplacingMergeTree's version column, or null
    const char* shard_by;         // ClickHouse: the Distributed table's sharding key
};

// Whether `name` can stand unquoted as a database or cluster name: letters,
// digits and _, not starting with a digit.
bool IsSqlName(const std::string& name);

// The schema's version, kept in the archive (SQLite: PRAGMA user_version).
// 1: before run_objects and runs.object_count; 2: with them.
const int kSchemaVersion = 2;

// runs, items, item_fields, run_objects, objects.
const std::vector<TableSpec>& ArchiveTables();
const TableSpec& ArchiveTable(const std::string& name);

// The statements that create the schema, each complete without a trailing
// semicolon. SQLite: the tables and indexes in one file. ClickHouse: on
// every server of `cluster`, the local tables (NAME_local) and the
// Distributed tables over them (NAME), in database `database`.
std::vector<std::string> SqliteSchema();
// SQLite's CREATE TABLE of `table` under the name `name`.
std::string SqliteTable(const TableSpec& table, const std::string& name);
std::vector<std::string> ClickHouseSchema(const std::string& database, const std::string& cluster);

} // namespace archive
} // namespace runjournal
