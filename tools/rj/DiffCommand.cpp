// rj diff BASE NEW: what changed from one run to the next, object by object.
// Exit 0 when nothing got worse, 1 when something did, 2 on error, so that
// a CI step can gate on it.
#include "diff/RunDiff.h"
#include "tools/rj/Commands.h"
#include "tools/rj/JournalInput.h"
#include "tools/rj/Options.h"
#include "tools/rj/OutputFile.h"
#include "tools/rj/Terminal.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The settings of one rj diff call. The two timing defaults come from the library's own
// DiffOptions, so a change there reaches the command too.
struct DiffCommandOptions {
    std::string base, now, output;
    double slowerPercent = runjournal::DiffOptions().slower_percent;
    // The library counts in nanoseconds, the command line in milliseconds; RunDiff converts back.
    double minMilliseconds = static_cast<double>(runjournal::DiffOptions().min_duration_ns) / 1e6;
    std::vector<std::string> fields; // KEY:+20% each, read by ParseFieldThreshold
    bool regressionsOnly = false;
    bool json = false;
    ColourMode colour = ColourMode::AUTO;
};

// Loads both runs, compares them, writes the differences and only then turns a regression into the
// exit code. A journal without its end mark is compared as far as it goes; any other load fault
// ends the command before the comparison.
void RunDiff(const DiffCommandOptions& options) {
    // Comes before the loading, so a bad output path is refused before time is spent on reading.
    RefuseInputAsOutput(options.output, {options.base, options.now});
    Progress progress;
    const LoadedJournal base = LoadReportForCommand(options.base, progress);
    const LoadedJournal now = LoadReportForCommand(options.now, progress);
    progress.Phase("comparing");
    runjournal::DiffOptions diffOptions;
    diffOptions.slower_percent = options.slowerPercent;
    // --min-time 0.5 becomes 500000 ns; the cast drops any fraction of a nanosecond.
    diffOptions.min_duration_ns = static_cast<std::int64_t>(options.minMilliseconds * 1e6);
    for (const std::string& spec : options.fields) {
        runjournal::FieldThreshold threshold;
        // The result needs no check here: the validator on --field ran the same parser on each
        // value during parsing, before this callback.
        runjournal::ParseFieldThreshold(spec, threshold);
        diffOptions.field_thresholds.push_back(std::move(threshold));
    }
    const std::vector<runjournal::RunDifference> differences =
        runjournal::DiffRuns(base.report, now.report, diffOptions);
    progress.Done();
    const bool toTerminal = options.output.empty() || options.output == "-";
    // UseColour looks at stdout, which says nothing about a file named with -o, so such a file
    // gets no colour whatever the colour option says. JSON is written without colour in either
    // case.
    const bool colour = toTerminal && UseColour(options.colour, stdout);
    WriteOutput(options.output,
                [&](std::ostream& out) {
                    if (options.json)
                        runjournal::WriteDiffJson(out, differences, options.regressionsOnly);
                    else
                        runjournal::WriteDiffText(out, differences, options.regressionsOnly,
                                                  colour);
                },
                {options.base, options.now});
    // Thrown after the output is complete, so a failing CI step still has its report. It looks at
    // all the differences, so --regressions changes what is shown but not the exit code.
    if (runjournal::HasRegression(differences))
        throw CLI::RuntimeError(EXIT_REGRESSION);
}

} // namespace

void AddDiffCommand(CLI::App& app) {
    // Shared with the callback, which runs after this function has returned; the options below
    // hold references into it.
    auto options = std::make_shared<DiffCommandOptions>();
    CLI::App* command = app.add_subcommand(
        "diff", "Show what changed from run BASE to run NEW, object by object; exit 1 when "
                "something got worse");
    command->add_option("BASE", options->base, "The earlier run: a journal or a JSON report")
        ->required();
    command->add_option("NEW", options->now, "The later run: a journal or a JSON report")
        ->required();
    command
        ->add_option("--slower", options->slowerPercent,
                     "Compare durations: an object more than PCT percent slower got worse")
        ->check(CLI::NonNegativeNumber);
    command
        ->add_option("--min-time", options->minMilliseconds,
                     "Leave out of the timing objects shorter than this many milliseconds in both "
                     "runs")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    // A vector option would otherwise take every value that follows it, and "--field gap_mm:+20% a
    // b" would swallow BASE and NEW. With expected(1) each --field takes one value, and take_all
    // keeps those of every repetition.
    command
        ->add_option("--field", options->fields,
                     "Compare numeric field KEY: a value grown (+PCT), shrunk (-PCT) or moved "
                     "either way (PCT) by more than PCT percent got worse; repeatable")
        ->type_name("KEY:[+|-]PCT%")
        ->expected(1)
        ->take_all()
        ->check(CLI::Validator(
            [](std::string& spec) {
                // Filled only to learn whether the text parses, then dropped; RunDiff parses it
                // again. To CLI11 an empty string means the value is accepted, and any other text
                // is the error to show.
                runjournal::FieldThreshold threshold;
                return runjournal::ParseFieldThreshold(spec, threshold)
                           ? std::string()
                           : "'" + spec +
                                 "' is not KEY:+PCT%, KEY:-PCT% or KEY:PCT% (as gap_mm:+20%)";
            },
            "", "FIELD"));
    command->add_flag("--regressions", options->regressionsOnly, "Show only what got worse");
    command->add_flag("--json", options->json,
                      "Write JSON (share/runjournal/schema/diff.schema.json of the installation)");
    AddOutputOption(*command, options->output, "Write to this file instead of standard output");
    AddColourOption(*command, options->colour);
    command->callback([options] { RunDiff(*options); });
}
