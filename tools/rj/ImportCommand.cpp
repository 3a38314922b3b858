// rj import FILE.json OUT: a report in JSON form back into a journal.
#include "tools/rj/Commands.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Terminal.h"

#include <filesystem>
#include <memory>

namespace {

struct ImportOptions {
    std::string input, output;
};

void RunImport(const ImportOptions& options) {
    Progress progress;
    // As stored: the copy is the report itself, not its roll-up.
    LoadedJournal loaded = LoadReportForCommand(options.input, progress, false);
    progress.Phase("writing " + options.output);
    try {
        // StartJournal refuses a path that exists: nothing is overwritten.
        loaded.report.StartJournal(options.output);
        loaded.report.StopJournal();
    } catch (const std::system_error& e) {
        progress.Done();
        FailWithReason(options.output, "", e.code().value(), EXIT_UNREADABLE);
    }
    if (loaded.report.JournalError())
        FailWithReason(options.output, "cannot write", loaded.report.JournalError().value(),
                       EXIT_UNREADABLE);
    progress.Done();
}

} // namespace

void AddImportCommand(CLI::App& app) {
    auto options = std::make_shared<ImportOptions>();
    CLI::App* command = app.add_subcommand(
        "import", "Write a report in JSON form (as rj json writes it) into a new journal");
    command->add_option("FILE", options->input, "The JSON document (or a journal to copy)")
        ->required();
    command->add_option("OUT", options->output, "The journal to create; it must not exist")
        ->required();
    command->callback([options] { RunImport(*options); });
}
