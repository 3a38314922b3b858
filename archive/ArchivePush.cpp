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

    std::vector<RunRows> batch;
    std::vector<std::size_t> batchJournal; // which journal each run of the batch came from
    std::size_t batchRows = 0;
    const auto write = [&] {
        std::vector<std::uint64_t> ids;
        for (const RunRows& rows : batch)
            ids.push_back(rows.run.run);
        const std::map<std::uint64_t, std::int64_t> archived = store.ArchivedVersions(ids);
        // A run given twice in one batch goes in once, at its newest version.
        std::map<std::uint64_t, std::size_t> newest;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            auto found = newest.find(batch[i].run.run);
            if (found == newest.end() || batch[found->second].run.version < batch[i].run.version)
                newest[batch[i].run.run] = i;
        }
        std::vector<const RunRows*> put;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            PushedJournal& journal = summary.journals[batchJournal[i]];
            const auto have = archived.find(batch[i].run.run);
            if (newest[batch[i].run.run] != i ||
                (have != archived.end() && have->second >= batch[i].run.version)) {
                journal.outcome = PushedJournal::UNCHANGED;
                continue;
            }
            journal.outcome = PushedJournal::ADDED;
            journal.rows = batch[i].RowCount();
            summary.rows += journal.rows;
            put.push_back(&batch[i]);
        }
        if (!put.empty())
            store.Put(put);
        batch.clear();
        batchJournal.clear();
        batchRows = 0;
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
        batchRows += read.rows.RowCount();
        batch.push_back(std::move(read.rows));
        batchJournal.push_back(i);
        if (batchRows >= tuning.batch_rows)
            write();
    }
    if (!batch.empty())
        write();
    return summary;
}

} // namespace archive
} // namespace runjournal
