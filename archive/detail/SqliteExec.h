// Running SQL that returns no rows on an SQLite archive (internal).
#pragma once

#include "archive/detail/ArchiveStore.h"

#include <sqlite3.h>

#include <string>

namespace runjournal {
namespace archive {

// Runs `sql` on `db`, the archive `path`; throws ArchiveError with SQLite's
// reason when it fails.
inline void SqliteExec(sqlite3* db, const std::string& path, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw ArchiveError("archive " + path + ": " + why);
    }
}

} // namespace archive
} // namespace runjournal
