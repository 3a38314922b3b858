// The engine an archive's address names.
#include "archive/detail/ArchiveStore.h"

namespace runjournal {
namespace archive {

std::unique_ptr<ArchiveStore> OpenArchive(const std::string& address, Missing missing) {
    if (address.compare(0, 13, "clickhouse://") == 0)
        return OpenClickHouseArchive(address);
    return OpenSqliteArchive(address, missing);
}

} // namespace archive
} // namespace runjournal
