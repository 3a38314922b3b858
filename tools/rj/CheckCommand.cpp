// rj check FILE... [--salvage OUT] [--fail-on STATUS] [--format FORMAT]:
// whether each journal is whole (exit 0), cut short or damaged (exit 1,
// saying what could be read) or unreadable (exit 2); --salvage writes what
// could be read into a new journal; --fail-on makes it a CI gate, failing
// (exit 1) a run that holds a message at that status.
#include "tools/rj/Commands.h"
#include "tools/rj/GateReport.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Lines.h"
#include "tools/rj/Options.h"
#include "tools/rj/Terminal.h"

#include <cstdio>
#include <memory>

namespace {

struct CheckOptions {
    std::vector<std::string> paths;
    std::string salvageTo;
    // An int and not a LogItem::Status, so that it can also hold "not given".
    int failOn = -1; // a status, -1 without --fail-on
    bool Gate() const { return failOn >= 0; }
    // Has a meaning only when Gate() is true; -1 is no status.
    LogItem::Status Threshold() const { return static_cast<LogItem::Status>(failOn); }
    GateFormat format = GateFormat::TEXT;
};

std::string WhatWasRead(const LoadedJournal& loaded) {
    return Counted(loaded.info.records, "record") + " read, " +
           Counted(static_cast<std::uint64_t>(loaded.report.GetItemCount()), "item");
}

// Reads the journal at `path` as far as it can be read and judges it.
LoadedJournal Examine(const std::string& path, GateRun& run) {
    LoadedJournal loaded;
    CheckInputFile(path);
    // Such a report has no records to salvage, so it is loaded in one go; the salvaging below is
    // for journals only.
    if (IsJsonReport(path)) {
        // A report in JSON form: whole when its journal fields (if any) say so.
        Progress quiet;
        loaded = LoadReportForCommand(path, quiet, false);
        run.readable = true;
        // A format_version of 0 is taken for a report without journal fields, from which no end
        // mark can be expected.
        run.whole = loaded.info.format_version == 0 || loaded.info.ended_cleanly;
        run.verdict = std::string(run.whole ? "a report in JSON form, read whole: "
                                            : "a report in JSON form of a journal cut short: ") +
                      Counted(static_cast<std::uint64_t>(loaded.report.GetItemCount()), "item");
        return loaded;
    }
    try {
        loaded = ReadJournalFile(path);
        // Only this branch and the JSON one above set run.whole. The others leave it at its
        // initial value, which has to be false for RunCheck to end with EXIT_CUT_SHORT.
        if (loaded.info.ended_cleanly) {
            run.whole = true;
            run.verdict = "whole, ended cleanly: " + WhatWasRead(loaded);
        } else {
            run.verdict = "cut short: no end mark; " + WhatWasRead(loaded);
            // Bytes of a record whose writing was broken off; they are not part of the records
            // counted in the verdict.
            if (loaded.info.torn_bytes > 0)
                run.verdict += "; " + Counted(loaded.info.torn_bytes, "byte") +
                               " of a torn last record dropped";
        }
    } catch (const JournalFormatError& damage) {
        // Damaged before its end, not a journal, or too new: what can be
        // read up to the damage, if anything.
        try {
            // The second attempt, now told to keep what comes before the damage. The verdict below
            // still names the place and fault found by the first attempt.
            loaded = ReadJournalFile(path, true);
        } catch (const JournalFormatError& e) {
            // Not even a beginning could be read. This leaves Examine with an exception, so
            // run.readable is not set, and RunCheck goes on with the next journal.
            Fail(path, "unreadable: at byte " + std::to_string(e.offset()) + ": " + e.fault(),
                 EXIT_UNREADABLE);
        }
        run.verdict = "damaged at byte " + std::to_string(damage.offset()) + " (" + damage.fault() +
                      "); salvaged what came before: " + WhatWasRead(loaded);
    }
    // Set for whole, cut short and salvaged journals alike: in each case there is a report to
    // judge.
    run.readable = true;
    return loaded;
}

// Writes the report in memory, as Examine could read it, to a new journal. A failed start arrives
// as an exception, while a failure during writing is kept in the report and has to be asked for
// with JournalError.
void Salvage(LoadedJournal& loaded, const std::string& to, Progress& progress) {
    progress.Phase("writing " + to);
    try {
        // StartJournal refuses a path that exists: nothing is overwritten.
        loaded.report.StartJournal(to);
        loaded.report.StopJournal();
    } catch (const std::system_error& e) {
        // The progress display is ended before the error is said, here as in the other ways out.
        progress.Done();
        FailWithReason(to, "", e.code().value(), EXIT_UNREADABLE);
    } catch (const std::exception& e) {
        progress.Done();
        Fail(to, e.what(), EXIT_UNREADABLE);
    }
    // Asked after StopJournal, so that a failure while the journal is being finished counts too.
    const std::error_code error = loaded.report.JournalError();
    progress.Done();
    if (error)
        FailWithReason(to, "cannot write", error.value(), EXIT_UNREADABLE);
    PutLine(Printable(to) + ": written, " +
            Counted(static_cast<std::uint64_t>(loaded.report.GetItemCount()), "item"));
}

void RunCheck(const CheckOptions& options) {
    // Several journals cannot go to one output path: the second would be refused, since the path
    // then exists.
    if (!options.salvageTo.empty() && options.paths.size() != 1)
        Fail("--salvage", "takes one journal", EXIT_USAGE);
    Progress progress;
    std::vector<GateRun> runs;
    int code = EXIT_OK;
    for (const std::string& path : options.paths) {
        // The reference holds until the next emplace_back, which may move the elements, so it must
        // not be kept beyond this round of the loop.
        GateRun& run = runs.emplace_back();
        run.path = path;
        progress.Phase("checking " + path);
        try {
            LoadedJournal loaded = Examine(path, run);
            progress.Done();
            // The github, gitlab and markdown formats have a layout of their own, in which plain
            // verdict lines have no place. There the verdict reaches the reader through `runs` and
            // WriteGate.
            if (!options.Gate() || options.format == GateFormat::TEXT)
                PutLine(Printable(path) + ": " + run.verdict);
            if (!options.salvageTo.empty())
                Salvage(loaded, options.salvageTo, progress);
            if (options.Gate()) {
                // Item -1 is the root of the report. It is refreshed before its counts and status
                // are read, as these stand for the whole run.
                loaded.report.GetItem(-1).Refresh();
                const LogItem& root = loaded.report.GetItem(-1);
                run.errors = root.GetErrorCount();
                run.warnings = root.GetWarningCount();
                run.status = root.GetStatus();
                run.problems = FindProblems(loaded.report, options.Threshold());
            }
        } catch (const CLI::RuntimeError& e) {
            // Said on standard error; the other journals are still checked.
            progress.Done();
            // The entry stays in `runs`, so the gate's report also has the journals that could not
            // be read.
            run.verdict = "unreadable";
            // The highest code wins: with one unreadable journal (2) and one cut short (1) the
            // command ends with 2, whatever their order.
            code = std::max(code, e.get_exit_code());
            // Any other code, such as a usage error, is not about this one journal and ends the
            // command here.
            if (e.get_exit_code() != EXIT_UNREADABLE)
                throw;
            continue;
        }
        // A journal that is not whole gives exit 1 with or without --fail-on; the gate adds the
        // runs for which Fails() is true.
        if (!run.whole || (options.Gate() && Fails(run)))
            code = std::max<int>(code, EXIT_CUT_SHORT);
    }
    // Written once, after the loop, so that a single report covers all journals.
    if (options.Gate())
        WriteGate(runs, options.Threshold(), options.format);
    // Before the throw, so that the output is complete when the command ends with an exit code
    // other than 0.
    FlushOutput();
    if (code != EXIT_OK)
        throw CLI::RuntimeError(code);
}

} // namespace

void AddCheckCommand(CLI::App& app) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* command = app.add_subcommand(
        "check", "Check each journal's integrity (exit 0 whole, 1 cut short or damaged, 2 "
                 "unreadable); with --fail-on, a CI gate that fails a run holding such messages");
    command->add_option("FILE", options->paths, "The journals")->required()->type_name("FILE");
    command
        ->add_option(
            "--salvage", options->salvageTo,
            "Write what can be read into a new journal at this path (which must not exist)")
        ->type_name("FILE");
    // "error" and "fatal" are two spellings of the same status. The default stays -1, which is how
    // RunCheck knows that no gate was asked for.
    CLI::Option* failOn = AddChoiceOption<int>(
        *command, "--fail-on", options->failOn,
        {{"warning", LogItem::WARNING}, {"error", LogItem::FATAL}, {"fatal", LogItem::FATAL}},
        "Exit 1 when a run holds a message at this status or above (or is not whole), with a "
        "short summary; error is FATAL",
        "");
    // Because of needs(failOn), CLI11 refuses --format without --fail-on.
    AddChoiceOption<GateFormat>(*command, "--format", options->format,
                                {{"text", GateFormat::TEXT},
                                 {"github", GateFormat::GITHUB},
                                 {"gitlab", GateFormat::GITLAB},
                                 {"markdown", GateFormat::MARKDOWN}},
                                "With --fail-on: text; github (workflow-command annotations); "
                                "gitlab (code-quality JSON); markdown (a job summary)",
                                "text")
        ->needs(failOn);
    command->callback([options] { RunCheck(*options); });
}
