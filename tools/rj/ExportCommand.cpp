/*
 * Registers a subcommand that loads one report and hands it to the caller's writer. Its options
 * are bound when the command is added, but read only when CLI11 runs the callback after parsing.
 */
#include "tools/rj/ExportCommand.h"

#include "tools/rj/Options.h"
#include "tools/rj/OutputFile.h"
#include "tools/rj/Terminal.h"

#include <memory>

CLI::App* AddExportCommand(CLI::App& app, const std::string& name, const std::string& help,
                           ReportWriter write) {
    struct Paths {
        std::string input, output;
    };
    // Shared with the callback, because the bound strings must outlive this call.
    auto paths = std::make_shared<Paths>();
    CLI::App* command = app.add_subcommand(name, help);
    AddInputArgument(*command, paths->input);
    AddOutputOption(*command, paths->output, "Write to this file instead of standard output");
    command->callback([paths, write] {
        RefuseInputAsOutput(paths->output, {paths->input});
        Progress progress;
        const LoadedJournal loaded = LoadReportForCommand(paths->input, progress);
        progress.Phase("writing");
        WriteOutput(paths->output, [&](std::ostream& out) { write(out, loaded); }, {paths->input});
        progress.Done();
    });
    return command;
}
