// rj archive add JOURNAL...: pushes journal files into the archive. A run
// the archive has at the journal's version (its records read) or newer is
// left as it is, so a push repeated after a failure, or of a journal that
// has grown since, leaves one copy of every row.
#include "archive/detail/ArchivePush.h"
#include "tools/rj/ArchiveCommands.h"
#include "tools/rj/Commands.h"

#include <cstdio>
#include <memory>

namespace {

// Pushes the journals named on the command line into an archive and tells how each one fared.
// Parsing fills one shared options object, and the command's callback then hands it to the run,
// which opens the store, pushes all journals in one call and prints from the summary that comes
// back. A journal's failure is data in that summary, and becomes the exit status only after
// everything has been printed.
struct AddOptions {
    std::string address;
    runjournal::archive::PushOptions push;
    std::vector<std::string> journals;
    bool quiet = false;
    runjournal::archive::PushTuning tuning;
};

void RunAdd(const AddOptions& options) {
    using namespace runjournal::archive;
    std::unique_ptr<ArchiveStore> store = OpenArchiveForCommand(options.address);
    PushSummary summary;
    // The summary is declared outside because the wrapped call returns its result by assignment to
    // it.
    WithArchiveErrors(
        [&] { summary = PushJournals(*store, options.journals, options.push, options.tuning); });
    std::size_t added = 0, unchanged = 0, failed = 0;
    for (const PushedJournal& journal : summary.journals) {
        switch (journal.outcome) {
        case PushedJournal::ADDED:
            ++added;
            if (!options.quiet)
                std::printf("added     %s  run %s  version %lld  %zu rows\n", journal.path.c_str(),
                            IdText(static_cast<std::int64_t>(journal.run)).c_str(),
                            static_cast<long long>(journal.version), journal.rows);
            break;
        case PushedJournal::UNCHANGED:
            ++unchanged;
            if (!options.quiet)
                std::printf("unchanged %s  run %s  version %lld\n", journal.path.c_str(),
                            IdText(static_cast<std::int64_t>(journal.run)).c_str(),
                            static_cast<long long>(journal.version));
            break;
        case PushedJournal::FAILED:
            ++failed;
            // Written even with --quiet, and to standard error, so the listing on standard output
            // holds only added and unchanged journals.
            std::fprintf(stderr, "rj archive add: %s\n", journal.error.c_str());
            break;
        }
    }
    if (!options.quiet)
        std::printf("%zu added (%zu rows), %zu unchanged, %zu failed, into %s archive %s\n", added,
                    summary.rows, unchanged, failed, store->Engine(), options.address.c_str());
    // Thrown last, so one failed journal hides neither the lines of the others nor the totals; the
    // exception carries the exit status.
    if (failed)
        throw CLI::RuntimeError(EXIT_UNREADABLE);
}

} // namespace

void AddArchiveAddCommand(CLI::App& archive) {
    // The parser keeps references to these fields and writes them after this function has
    // returned, so the options live on the heap and the callback's copy of the pointer keeps them
    // alive.
    auto options = std::make_shared<AddOptions>();
    CLI::App* command = archive.add_subcommand(
        "add", "Push journal files into the archive (a run already there at the same or a newer "
               "version is left as it is)");
    AddArchiveOption(*command, options->address);
    command->add_option("--host", options->push.host,
                        "the host the runs are archived under (default: this machine's name)");
    command->add_option("--job", options->push.job,
                        "the job the runs are archived under (default: the report's description)");
    command->add_option("--tag", options->push.tags, "a tag k=v kept with each run (repeatable)")
        ->check([](const std::string& tag) {
            // An empty string tells CLI11 that the value is valid, any other text is the error:
            // "team=render" passes, "team" is refused for want of '=', and so is a value with a
            // line break.
            return tag.find('=') == std::string::npos || tag.find('\n') != std::string::npos
                       ? std::string("a tag is k=v on one line")
                       : std::string();
        });
    command
        ->add_option("--batch-rows", options->tuning.batch_rows,
                     "rows gathered from several journals before they are written")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    command->add_option("--readers", options->tuning.readers,
                        "journals read at once (default: the cores, at most 8)");
    command->add_flag("-q,--quiet", options->quiet, "say nothing but failures");
    // No leading dash makes this positional, so it takes the remaining arguments, at least one.
    command->add_option("journal", options->journals, "journal files")->required();
    command->callback([options] { RunAdd(*options); });
}
