// rj archive watch DIR: pushes the journals of a folder as they appear and
// grow. Every pass pushes each journal whose size or time of change differs
// from what the last pass saw; a journal the archive already has at its
// version is left alone, so a watch started again after a restart picks up
// where it was.
#include "archive/detail/ArchivePush.h"
#include "tools/rj/ArchiveCommands.h"
#include "tools/rj/Commands.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

namespace {

struct WatchOptions {
    std::string address;
    runjournal::archive::PushOptions push;
    std::string folder;
    std::string extension = ".rjl";
    double interval = 2.0;
    bool once = false;
};

// Set by the signal handler and read by the loop in RunWatch, both between passes and during the
// wait. Nothing sets it back to false.
std::atomic<bool> g_Stop{false};

// Does no more than store the flag, since printing, allocating or throwing is not allowed in a
// signal handler. The loop leaves by itself when it next looks.
extern "C" void StopWatching(int) {
    g_Stop.store(true);
}

// What tells one state of a file from another. The comparison asks for different, not for newer or
// larger, so a journal replaced by a shorter or older one counts as changed too.
struct Seen {
    std::uintmax_t size;
    std::filesystem::file_time_type changed;
    bool operator!=(const Seen& other) const {
        return size != other.size || changed != other.changed;
    }
};

void RunWatch(const WatchOptions& options) {
    using namespace runjournal::archive;
    namespace fs = std::filesystem;
    // Opened with the default Missing::Create and kept for all passes.
    std::unique_ptr<ArchiveStore> store = OpenArchiveForCommand(options.address);
    // Installed only once the archive is open; until then an interrupt ends the process in the
    // usual way.
    std::signal(SIGINT, StopWatching);
    std::signal(SIGTERM, StopWatching);
    // The files as they stood at the last pass that got through to the archive. It starts empty,
    // so the first pass offers every journal in the folder to PushJournals.
    std::map<std::string, Seen> seen;
    bool failedOnce = false;
    while (!g_Stop.load()) {
        std::vector<std::string> changed;
        // Built anew in each pass, so files that have been removed drop out once it replaces
        // `seen`. A journal that comes back under the same name is then new again.
        std::map<std::string, Seen> now;
        std::error_code error;
        // Uses the error_code overloads, so a folder that cannot be read ends the loop with
        // `error` set instead of throwing. Folders inside it are not entered.
        for (fs::directory_iterator it(options.folder, error), end; !error && it != end;
             it.increment(error)) {
            // The extension includes its dot and is the last one only: run.rjl is taken,
            // run.rjl.tmp is not.
            if (!it->is_regular_file(error) || it->path().extension() != options.extension)
                continue;
            const std::string path = it->path().string();
            const Seen state{it->file_size(error), it->last_write_time(error)};
            // The increment in the loop's head resets `error` when it succeeds, so one vanished
            // file does not end the scan.
            if (error)
                continue; // gone meanwhile
            // The state is taken before the push. If the journal grows while it is being pushed,
            // its size differs from this one at the next pass and it is pushed again.
            now[path] = state;
            const auto before = seen.find(path);
            if (before == seen.end() || before->second != state)
                changed.push_back(path);
        }
        // Trouble with the folder itself ends the command, even without --once, whereas trouble
        // with the archive or a single journal does not.
        if (error) {
            std::fprintf(stderr, "rj archive watch: %s: %s\n", options.folder.c_str(),
                         error.message().c_str());
            throw CLI::RuntimeError(EXIT_UNREADABLE);
        }
        if (!changed.empty()) {
            try {
                const PushSummary summary = PushJournals(*store, changed, options.push);
                // Only added and failed journals are reported; other outcomes pass in silence.
                for (const PushedJournal& journal : summary.journals) {
                    if (journal.outcome == PushedJournal::ADDED)
                        std::printf("added     %s  run %s  version %lld  %zu rows\n",
                                    journal.path.c_str(),
                                    IdText(static_cast<std::int64_t>(journal.run)).c_str(),
                                    static_cast<long long>(journal.version), journal.rows);
                    else if (journal.outcome == PushedJournal::FAILED) {
                        // Tried again when it changes.
                        std::fprintf(stderr, "rj archive watch: %s\n", journal.error.c_str());
                        failedOnce = true;
                    }
                }
                // Standard output is buffered in blocks when it goes to a file or a pipe, and the
                // lines would otherwise not show up for many passes.
                std::fflush(stdout);
                // Reached only when PushJournals returned. After an ArchiveError `seen` keeps its
                // old content, and that is what makes the next pass find the same changes again.
                seen = now;
            } catch (const ArchiveError& e) {
                // The archive is away: the next pass tries every change again.
                std::fprintf(stderr, "rj archive watch: %s\n", e.what());
                failedOnce = true;
            }
        } else {
            // Nothing to push, but files may have disappeared, and `seen` must forget them.
            seen = now;
        }
        if (options.once)
            break;
        // The steady clock keeps the wait right when the system's time is changed. The interval
        // becomes whole milliseconds: 2.0 gives 2000, the smallest allowed, 0.05, gives 50.
        const auto until =
            std::chrono::steady_clock::now() +
            std::chrono::milliseconds(static_cast<long long>(options.interval * 1000));
        // Sleeps in slices of 50 ms, so that a signal ends a long wait almost at once and not
        // after up to an hour.
        while (!g_Stop.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Failures count for the exit code only with --once. A continuing watch has reported them and
    // goes on, and a signal ends it normally.
    if (options.once && failedOnce)
        throw CLI::RuntimeError(EXIT_UNREADABLE);
}

} // namespace

void AddArchiveWatchCommand(CLI::App& archive) {
    auto options = std::make_shared<WatchOptions>();
    CLI::App* command = archive.add_subcommand(
        "watch", "Push the journals of a folder as they appear and grow, until interrupted");
    AddArchiveOption(*command, options->address);
    command->add_option("--host", options->push.host,
                        "the host the runs are archived under (default: this machine's name)");
    command->add_option("--job", options->push.job,
                        "the job the runs are archived under (default: the report's description)");
    // Collected in a vector, one entry for each k=v.
    command->add_option("--tag", options->push.tags, "a tag k=v kept with each run (repeatable)");
    command->add_option("--extension", options->extension, "journal files end so")
        ->capture_default_str();
    command->add_option("--interval", options->interval, "seconds between passes")
        ->capture_default_str()
        ->check(CLI::Range(0.05, 3600.0));
    command->add_flag("--once", options->once, "one pass, then stop");
    command->add_option("folder", options->folder, "the folder the journals are written to")
        ->required()
        ->check(CLI::ExistingDirectory);
    command->callback([options] { RunWatch(*options); });
}
