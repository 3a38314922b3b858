// From a journal file to the rows the archive keeps of its run.
#pragma once

#include "archive/detail/ArchiveRows.h"

#include <string>
#include <vector>

namespace runjournal {
namespace archive {

struct PushOptions {
    std::string host;              // empty: this machine's name
    std::string job;               // empty: the report's description
    std::vector<std::string> tags; // "k=v"
};

// The run id: a hash of the journal's header (which holds its start time to
// the nanosecond) and the host.
std::uint64_t RunId(const char (&header)[64], const std::string& host);
// An object's id from its parent object's id (0 at the top), its type and
// its description: the description up to its first zero byte, ASCII letters
// folded to lower case, as rj diff matches objects.
std::uint64_t ObjectId(std::uint64_t parentObject, int type, const std::string& descr);

// Reads the journal at `path` (a torn end is dropped, as a crash leaves it)
// into rows. Throws std::filesystem::filesystem_error when it cannot be read,
// JournalFormatError when it is not a journal or is damaged, and
// std::overflow_error when an object's item durations in the run add up to
// more than 64 bits of nanoseconds (times no clock gives).
RunRows ReadRunRows(const std::string& path, const PushOptions& options);

// The name of this machine.
std::string ThisHost();

} // namespace archive
} // namespace runjournal
