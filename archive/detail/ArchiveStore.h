// An archive of runs: one engine's tables behind one interface.
#pragma once

#include "archive/detail/ArchiveRows.h"
#include "archive/detail/FleetQueries.h"

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace runjournal {
namespace archive {

// What an engine reports when it cannot do what was asked: the archive
// cannot be opened, a statement failed, a server did not answer.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ArchiveStore {
public:
    virtual ~ArchiveStore() = default;
    // The version each of `runs` is archived at; a run not archived is left out.
    virtual std::map<std::uint64_t, std::int64_t>
    ArchivedVersions(const std::vector<std::uint64_t>& runs) = 0;
    // Puts the runs in, replacing the rows of an older version of each: for
    // each run its items, fields, run_objects and objects, then its runs
    // row, which marks it archived. A failure may leave items of a run without its runs row;
    // no query counts them, and putting the run again replaces them.
    virtual void Put(const std::vector<const RunRows*>& runs) = 0;
    virtual ResultTable Query(FleetQuery query, const FleetFilter& filter) = 0;
    // "sqlite" or "clickhouse".
    virtual const char* Engine() const = 0;
};

// Opens the archive `address` names: "clickhouse://HOST:PORT/DB" (the HTTP
// port of one server of the cluster; "clickhouse://H1:P1,H2:P2,.../DB"
// lists every shard's server, in the cluster's order, and sends each run
// straight to its shard), anything else a SQLite file, created with its
// schema when missing with Missing::Create (a push), else it must exist (a
// query: a mistyped name is an error, not an empty archive). A SQLite file
// of an older schema is upgraded with Missing::Create and refused with
// Missing::Fail; one of a newer schema is refused. Throws ArchiveError.
enum class Missing { Create, Fail };
std::unique_ptr<ArchiveStore> OpenArchive(const std::string& address,
                                          Missing missing = Missing::Create);

// The SQLite archive's file, made with the schema when it is new.
std::unique_ptr<ArchiveStore> OpenSqliteArchive(const std::string& path,
                                                Missing missing = Missing::Create);
std::unique_ptr<ArchiveStore> OpenClickHouseArchive(const std::string& address);

} // namespace archive
} // namespace runjournal
