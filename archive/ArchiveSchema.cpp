/*
 * Describes the archive's tables once, as data, and generates the DDL of both SQLite and
 * ClickHouse from that description. The specs are built on first use and shared from then on; the
 * schema functions walk them in order and differ only in type names, key clauses and, for
 * ClickHouse, a second table over each local one. The ClickHouse archive also compares a server's
 * columns with these specs when it opens, so adding, renaming or dropping a column here makes it
 * refuse databases created before the change. Names go into the SQL unquoted.
 */
#include "archive/detail/ArchiveSchema.h"

#include <stdexcept>

namespace runjournal {
namespace archive {

namespace {

// Column order matters as well as the names: ClickHouse rows are inserted as RowBinary without a
// column list, so values are matched by position and each row type must write its fields in the
// order given here.
std::vector<TableSpec> MakeTables() {
    const ColumnKind Id = ColumnKind::Id, Int = ColumnKind::Int, Text = ColumnKind::Text,
                     Real = ColumnKind::Real;
    std::vector<TableSpec> tables;
    // The version is what makes a repeated push cheap and a grown journal replace its old row: a
    // run archived at 120 records is skipped when pushed again at 120, and written anew at 150.
    tables.push_back(
        {"runs",
         "one row per archived run; written last, so that a run without it is not there yet",
         {{"run", Id, "hash of the journal's 64-byte header and the host"},
          {"host", Text, "the machine the run was pushed from (--host)"},
          {"job", Text, "the job (--job, else the report's description)"},
          {"description", Text, "the report's description"},
          {"tags", Text, "the --tag k=v pairs, sorted, one per line"},
          {"start_ns", Int,
           "when the run's report began (its root's time), ns since the Unix epoch"},
          {"end_ns", Int, "the latest time of any item, ns since the Unix epoch"},
          {"clean_end", Int, "1 when the journal's end mark was read"},
          {"item_count", Int, "items, messages included"},
          {"object_count", Int, "objects (distinct object ids): the run's rows in run_objects"},
          {"fatal_count", Int, "FATAL messages"},
          {"warning_count", Int, "WARNING messages"},
          {"status", Int, "the worst status of any item: 0 INFO, 1 WARNING, 2 FATAL"},
          {"library_version", Text, "the version of the library that wrote the journal"},
          {"source_path", Text, "the journal's path as given to the push"},
          {"journal_size", Int, "the journal's size in bytes when it was read"},
          {"records_read", Int, "records read from the journal"},
          {"version", Int, "the row's version: records read"}},
         {"run"},
         "version",
         "run"});
    // Sharding by run keeps a run's items on the same shard as its runs row, which the queries
    // rely on when they join the two shard by shard.
    tables.push_back(
        {"items",
         "one row per item of a run; messages are items of type MESSAGE named by their text",
         {{"run", Id, "the run"},
          {"idx", Int, "the item's index in its report"},
          {"parent", Int, "the parent's index, -1 for a top-level item"},
          {"depth", Int, "0 for a top-level item"},
          {"type", Int, "LogItem::Type (9: a message)"},
          {"status", Int, "LogItem::Status"},
          {"saved", Int, "LogItem::Saved"},
          {"error_count", Int, "the item's FATAL count"},
          {"warning_count", Int, "the item's WARNING count"},
          {"begin_ns", Int, "when the item was added"},
          {"end_ns", Int, "when the cursor left it, -1 while open"},
          {"name", Text, "the description, or a message's text"},
          {"object_id", Id,
           "the object: its own for an object, its nearest object's for a "
           "message, 0 for a message outside every object"},
          {"version", Int, "the run's version when the row was written"}},
         {"run", "idx"},
         "version",
         "run"});
    // The value sits in the column its kind selects: a boolean true is kind 2, integer 1, real 0
    // and an empty text.
    tables.push_back(
        {"item_fields",
         "one row per field of an item of a run (the fields a host set, the arguments of a "
         "formatted message)",
         {{"run", Id, "the run"},
          {"idx", Int, "the item's index in its report, -1 for the report itself"},
          {"key", Text, "the field's name"},
          {"kind", Int, "0 integer, 1 real, 2 boolean, 3 text"},
          {"integer", Int, "the value of an integer (a boolean: 0 or 1); 0 otherwise"},
          {"real", Real,
           "the value of a real (NaN as NULL in SQLite, which cannot store it); 0 otherwise"},
          {"text", Text, "the value of a text; empty otherwise"},
          {"version", Int, "the run's version when the row was written"}},
         {"run", "idx", "key"},
         "version",
         "run"});
    // An object with ended items of 3 and 5 ns and one still open has items 3, timed_items 2,
    // timed_ns 8 and longest_ns 5. The number of rows here for a run is checked against its
    // object_count to tell whether the slow query can read them as they are.
    tables.push_back(
        {"run_objects",
         "one row per object of a run, what its items in the run add up to (the slow query "
         "reads it); written with the run's items",
         {{"run", Id, "the run"},
          {"object_id", Id, "the object"},
          {"items", Int, "the object's items in the run (messages not counted)"},
          {"timed_items", Int, "of those, the items that have ended"},
          {"timed_ns", Int, "the durations of the items that have ended, summed"},
          {"longest_ns", Int, "the longest of those durations, -1 when none has ended"},
          {"version", Int, "the run's version when the row was written"}},
         {"run", "object_id"},
         "version",
         "run"});
    // The path is part of the key because the id is hashed from case-folded text: two spellings
    // share an id and must both survive. There is no run and no version, so the table is sharded
    // by object_id, which puts all spellings of an object on one shard.
    tables.push_back(
        {"objects",
         "every object (an item that is not a message) of any run, matched by its path",
         {{"object_id", Id, "hash of the path of types and case-folded descriptions"},
          {"path", Text,
           "the path as text, \"FILE shirt.dat / MODEL Blouse\"; runs that "
           "spell it differently give a row each, and the queries show the "
           "spelling that sorts first"},
          {"type", Int, "the object's LogItem::Type"},
          {"name", Text, "the object's description"},
          {"depth", Int, "0 for a top-level object"}},
         {"object_id", "path"},
         nullptr,
         "object_id"});
    return tables;
}

const char* SqliteType(ColumnKind kind) {
    return kind == ColumnKind::Text   ? "TEXT NOT NULL"
           : kind == ColumnKind::Real ? "REAL" // NULL for NaN, which SQLite cannot store
                                      : "INTEGER NOT NULL";
}

// The three numeric types are all 8 bytes wide, as the RowBinary writer sends them; a narrower
// type here would shift every field after it.
const char* ClickHouseType(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Id:
        return "UInt64";
    case ColumnKind::Int:
        return "Int64";
    case ColumnKind::Real:
        return "Float64";
    case ColumnKind::Text:
        break;
    }
    return "String";
}

std::string Joined(const std::vector<const char*>& names) {
    std::string out;
    for (const char* name : names)
        out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

} // namespace

// Plain ASCII ranges keep the answer independent of the locale. "runs_2" passes; "2runs", "a-b"
// and the empty string do not.
bool IsSqlName(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

const std::vector<TableSpec>& ArchiveTables() {
    // Initialised once even when threads race to the first call, and never changed, so references
    // to the specs stay valid while the program runs.
    static const std::vector<TableSpec> tables = MakeTables();
    return tables;
}

const TableSpec& ArchiveTable(const std::string& name) {
    for (const TableSpec& table : ArchiveTables())
        if (name == table.name)
            return table;
    // Table names come from code, so an unknown one is a programming error rather than an archive
    // error.
    throw std::logic_error("no archive table " + name);
}

// The name is passed apart from the spec so that the same columns can be created under another
// name.
std::string SqliteTable(const TableSpec& table, const std::string& name) {
    std::string ddl = "CREATE TABLE IF NOT EXISTS " + name + " (\n";
    for (const Column& column : table.columns)
        ddl += "    " + std::string(column.name) + " " + SqliteType(column.kind) + ",\n";
    // This clause always follows the columns, which is why each of them may end in a comma.
    // WITHOUT ROWID stores the rows in key order, so a run's items lie together.
    return ddl + "    PRIMARY KEY (" + Joined(table.key) + ")\n) WITHOUT ROWID";
}

std::vector<std::string> SqliteSchema() {
    std::vector<std::string> statements;
    for (const TableSpec& table : ArchiveTables())
        statements.push_back(SqliteTable(table, table.name));
    return statements;
}

// The order counts: the database first, then for each table the local one before the Distributed
// one, which copies its columns. No statement names the cluster for its own execution, so the
// whole list has to be run on every server.
std::vector<std::string> ClickHouseSchema(const std::string& database, const std::string& cluster) {
    std::vector<std::string> statements;
    statements.push_back("CREATE DATABASE IF NOT EXISTS " + database);
    for (const TableSpec& table : ArchiveTables()) {
        const std::string local = database + "." + table.name + "_local";
        std::string ddl = "CREATE TABLE IF NOT EXISTS " + local + " (\n";
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            ddl += "    " + std::string(table.columns[i].name) + " " +
                   ClickHouseType(table.columns[i].kind) +
                   (i + 1 < table.columns.size() ? ",\n" : "\n");
        // On a merge, rows with equal ORDER BY columns collapse to the one of the highest version,
        // or to the last inserted when the table has none. Merges run in the background, so
        // readers must still expect copies.
        ddl += ") ENGINE = ReplacingMergeTree(" + std::string(table.version ? table.version : "") +
               ")\nORDER BY (" + Joined(table.key) + ")";
        statements.push_back(ddl);
        // The sharding key is the bare column, so with equal weights a row goes to its value
        // modulo the shard count: run 10 of 4 shards goes to shard 2. Put computes the same when
        // it writes to the local tables directly, and the two must stay in step.
        statements.push_back("CREATE TABLE IF NOT EXISTS " + database + "." + table.name + " AS " +
                             local + "\nENGINE = Distributed(" + cluster + ", " + database + ", " +
                             table.name + "_local, " + table.shard_by + ")");
    }
    return statements;
}

} // namespace archive
} // namespace runjournal
