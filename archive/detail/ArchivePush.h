// Pushing journal files into an archive: read in parallel, written in
// batches, each run skipped when the archive has it at its version or newer.
#pragma once

#include "archive/detail/ArchiveStore.h"
#include "archive/detail/JournalRows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace runjournal {
namespace archive {

struct PushedJournal {
    std::string path;
    enum Outcome { ADDED, UNCHANGED, FAILED } outcome = FAILED;
    std::uint64_t run = 0;
    std::int64_t version = 0;
    std::size_t rows = 0; // rows written (0 unless ADDED)
    std::string error;    // FAILED: why
};

struct PushSummary {
    std::vector<PushedJournal> journals; // in the order given
    std::size_t rows = 0;
    bool AllPushed() const;
};

struct PushTuning {
    unsigned readers = 0;            // journals read at once; 0: the machine's cores, at most 8
    std::size_t batch_rows = 500000; // rows gathered before they are written
};

// Pushes every journal of `paths`. A journal that cannot be read is FAILED
// and the others go on; a failure of the archive itself throws ArchiveError
// (the runs of the batch being written are then not archived, and a later
// push puts them in whole).
PushSummary PushJournals(ArchiveStore& store, const std::vector<std::string>& paths,
                         const PushOptions& options, const PushTuning& tuning = PushTuning());

} // namespace archive
} // namespace runjournal
