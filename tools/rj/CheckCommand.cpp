// rj check FILE [--salvage OUT]: whether the journal is whole (exit 0), cut
// short or damaged (exit 1, saying what could be read) or unreadable (exit
// 2); --salvage writes what could be read into a new journal.
#include "tools/rj/Commands.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Options.h"
#include "tools/rj/Terminal.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

struct CheckOptions {
    std::string path;
    std::string salvageTo;
};

std::string WhatWasRead(const LoadedJournal& loaded) {
    return std::to_string(loaded.info.records) + " records read, " +
           std::to_string(loaded.report.GetItemCount()) + " items";
}

void RunCheck(const CheckOptions& options) {
    Progress progress;
    progress.Phase("checking " + options.path);
    LoadedJournal loaded{RunJournal(), JournalLoadInfo()};
    std::string verdict;
    int code = EXIT_OK;
    try {
        loaded.report = RunJournal::LoadJournal(options.path, &loaded.info);
        if (loaded.info.ended_cleanly) {
            verdict = "whole, ended cleanly: " + WhatWasRead(loaded);
        } else {
            code = EXIT_CUT_SHORT;
            verdict = "cut short: no end mark; " + WhatWasRead(loaded);
            if (loaded.info.torn_bytes > 0)
                verdict += "; " + std::to_string(loaded.info.torn_bytes) +
                           " bytes of a torn last record dropped";
        }
    } catch (const JournalFormatError& damage) {
        // Damaged before its end, not a journal, or too new: what can be
        // read up to the damage, if anything.
        loaded.info = JournalLoadInfo();
        loaded.info.salvage = true;
        try {
            loaded.report = RunJournal::LoadJournal(options.path, &loaded.info);
        } catch (const std::exception& e) {
            progress.Done();
            Fail(options.path, std::string("unreadable: ") + e.what(), EXIT_UNREADABLE);
        }
        code = EXIT_CUT_SHORT;
        verdict = "damaged at byte " + std::to_string(damage.offset()) + " (" + damage.fault() +
                  "); salvaged what came before: " + WhatWasRead(loaded);
    } catch (const std::exception& e) {
        progress.Done();
        Fail(options.path, std::string("unreadable: ") + e.what(), EXIT_UNREADABLE);
    }
    progress.Done();
    std::printf("%s: %s\n", options.path.c_str(), verdict.c_str());

    if (!options.salvageTo.empty()) {
        progress.Phase("writing " + options.salvageTo);
        try {
            loaded.report.StartJournal(options.salvageTo);
            loaded.report.StopJournal();
        } catch (const std::exception& e) {
            progress.Done();
            Fail(options.salvageTo, e.what(), EXIT_UNREADABLE);
        }
        const std::error_code error = loaded.report.JournalError();
        progress.Done();
        if (error)
            Fail(options.salvageTo, "cannot write: " + error.message(), EXIT_UNREADABLE);
        std::printf("%s: written, %d items\n", options.salvageTo.c_str(),
                    loaded.report.GetItemCount());
    }
    std::fflush(stdout);
    if (code != EXIT_OK)
        throw CLI::RuntimeError(code);
}

} // namespace

void AddCheckCommand(CLI::App& app) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command = app.add_subcommand(
        "check", "Check the journal's integrity: exit 0 whole, 1 cut short or damaged (saying what "
                 "could be read), 2 unreadable");
    AddJournalArgument(*command, options->path);
    command->add_option(
        "--salvage", options->salvageTo,
        "Write what can be read into a new journal at this path (which must not exist)");
    command->callback([options] { RunCheck(*options); });
}
