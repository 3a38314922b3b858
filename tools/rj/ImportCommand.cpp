// rj import FILE.json OUT: a report in JSON form back into a journal.
#include "tools/rj/Commands.h"
#include "tools/rj/ReportInput.h"
#include "tools/rj/Terminal.h"

#include <filesystem>
#include <memory>

namespace {

struct ImportOptions {
    std::string input, output;
};

void RunImport(const ImportOptions& options) {
    Progress progress;
    LoadedJournal loaded = LoadReportForCommand(options.input, progress);
    progress.Phase("writing " + options.output);
    try {
        // StartJournal refuses a path that exists: nothing is overwritten.
        loaded.report.StartJournal(options.output);
        loaded.report.StopJournal();
    } catch (const std::filesystem::filesystem_error& e) {
        progress.Done();
        Fail(options.output, e.code().message(), EXIT_UNREADABLE);
    }
    if (loaded.report.JournalError())
        Fail(options.output, loaded.report.JournalError().message(), EXIT_UNREADABLE);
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
