// The SQLite archive's schema version (PRAGMA user_version): a new file
// gets the schema, an older one is upgraded in place when opened to write.
#pragma once

#include <sqlite3.h>

#include <string>

namespace runjournal {
namespace archive {

enum class SchemaUse { Write, Read };

// Makes the schema of `db` (the archive `path`) this rj's: creates it in an
// empty file; stamps an unversioned file that has it; upgrades an older one
// in one transaction with Write, and throws ArchiveError saying how to
// upgrade it with Read; throws ArchiveError for a newer one.
void PrepareSqliteSchema(sqlite3* db, const std::string& path, SchemaUse use);

} // namespace archive
} // namespace runjournal
