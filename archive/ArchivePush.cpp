#include "archive/detail/ArchivePush.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <future>
#include <thread>

namespace runjournal {
namespace archive {

namespace {

struct ReadJournal {
    RunRows rows;
    std::string error;
};

ReadJournal Read(const std::string& path, const PushOptions& options) {
    ReadJournal read;
    try {
        read.rows = ReadRunRows(path, options);
    } catch (const std::exception& e) {
        read.error = e.what();
    }
    return read;
}

struct Batch {
    std::vector<RunRows> runs;
    std::vector<std::size_t> journals; // which journal each run came from
    std::size_t rows = 0;
};

// Writes the runs of `batch` the archive does not have at their version or
// newer, and says in `summary` what became of each.
void WriteBatch(ArchiveStore& store, const Batch& batch, PushSummary& summary) {
    std::vector<std::uint64_t> ids;
    for (const RunRows& rows : batch.runs)
        ids.push_back(rows.run.run);
    const std::map<std::uint64_t, std::int64_t> archived = store.ArchivedVersions(ids);
    // A run given twice in one batch goes in once, at its newest version.
    std::map<std::uint64_t, std::size_t> newest;
    for (std::size_t i = 0; i < batch.runs.size(); ++i) {
        auto found = newest.find(batch.runs[i].run.run);
        if (found == newest.end() ||
            batch.runs[found->second].run.version < batch.runs[i].run.version)
            newest[batch.runs[i].run.run] = i;
    }
    std::vector<const RunRows*> put;
    for (std::size_t i = 0; i < batch.runs.size(); ++i) {
        const RunRows& rows = batch.runs[i];
        PushedJournal& journal = summary.journals[batch.journals[i]];
        const auto have = archived.find(rows.run.run);
        if (newest[rows.run.run] != i ||
            (have != archived.end() && have->second >= rows.run.version)) {
            journal.outcome = PushedJournal::UNCHANGED;
            continue;
        }
        journal.outcome = PushedJournal::ADDED;
        journal.rows = rows.RowCount();
        summary.rows += journal.rows;
        put.push_back(&rows);
    }
    if (!put.empty())
        store.Put(put);
}

} // namespace

bool PushSummary::AllPushed() const {
    return std::none_of(journals.begin(), journals.end(),
                        [](const PushedJournal& j) { return j.outcome == PushedJournal::FAILED; });
}

PushSummary PushJournals(ArchiveStore& store, const std::vector<std::string>& paths,
                         const PushOptions& options, const PushTuning& tuning) {
    PushSummary summary;
    summary.journals.resize(paths.size());
    const unsigned readers = tuning.readers
                                 ? tuning.readers
                                 : std::max(1u, std::min(8u, std::thread::hardware_concurrency()));

    // Journals are read ahead on their own threads while a batch is written.
    std::deque<std::future<ReadJournal>> reading;
    std::size_t next = 0;
    const auto readAhead = [&] {
        while (next < paths.size() && reading.size() < 2 * readers)
            reading.push_back(std::async(std::launch::async, Read, paths[next++], options));
    };

    // A batch is written on a thread of its own while the next one is read;
    // one batch is written at a time, in order.
    Batch batch;
    std::future<void> writing;
    const auto write = [&] {
        if (writing.valid())
            writing.get(); // rethrows what the last batch's writing threw
        writing =
            std::async(std::launch::async, [&store, &summary, full = std::move(batch)]() mutable {
                WriteBatch(store, full, summary);
            });
        batch = Batch();
    };

    readAhead();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ReadJournal read = reading.front().get();
        reading.pop_front();
        readAhead();
        PushedJournal& journal = summary.journals[i];
        journal.path = paths[i];
        if (!read.error.empty()) {
            journal.error = read.error;
            continue;
        }
        journal.run = read.rows.run.run;
        journal.version = read.rows.run.version;
        batch.rows += read.rows.RowCount();
        batch.runs.push_back(std::move(read.rows));
        batch.journals.push_back(i);
        if (batch.rows >= tuning.batch_rows)
            write();
    }
    if (!batch.runs.empty())
        write();
    if (writing.valid())
        writing.get();
    return summary;
}

} // namespace archive
} // namespace runjournal
