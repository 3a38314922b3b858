// rj archive report -o fleet.html: the fleet's report page, its queries
// asked at once, each over a connection of its own.
#include "tools/rj/ArchiveCommands.h"
#include "tools/rj/Commands.h"
#include "tools/rj/FleetPage.h"

#include <cstdio>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>

namespace {

struct ReportOptions {
    std::string address;
    std::string since;
    runjournal::archive::FleetFilter filter;
    std::string output;
    std::size_t latest = 50;
};

// Runs on a thread of its own for each query. The store is a temporary that lives until Query has
// returned, so no two threads share a connection. An ArchiveError is not caught here: it travels
// through the future to RunReport.
runjournal::archive::ResultTable Ask(const std::string& address,
                                     runjournal::archive::FleetQuery query,
                                     runjournal::archive::FleetFilter filter) {
    return runjournal::archive::OpenArchive(address, runjournal::archive::Missing::Fail)
        ->Query(query, filter);
}

void RunReport(ReportOptions& options) {
    using namespace runjournal::archive;
    // Has to come before the filter is copied below, or the copies would lack the time limit.
    ParseSince(options.since, options.filter);
    FleetAnswers answers;
    answers.archive = options.address;
    // Opened here once, ahead of the threads, so that an archive that cannot be opened is reported
    // before any query starts. This store is gone at the end of the statement; the queries open
    // their own.
    answers.engine =
        OpenArchiveForCommand(options.address, runjournal::archive::Missing::Fail)->Engine();
    WithArchiveErrors([&] {
        FleetFilter all = options.filter;
        all.limit = 1000000; // every run: those the tables name are listed too
        FleetFilter days = options.filter;
        // The trend has one row per day, so this is 92 days, whatever --limit says. --limit
        // applies to the failing, warnings and slow tables only.
        days.limit = 92;
        // launch::async forces a thread at once; with the default policy a query might wait for
        // its get() and the five would run one after another. The arguments are copied into each
        // task.
        auto runs = std::async(std::launch::async, Ask, options.address, FleetQuery::Runs, all);
        auto failing = std::async(std::launch::async, Ask, options.address, FleetQuery::Failing,
                                  options.filter);
        auto warnings = std::async(std::launch::async, Ask, options.address, FleetQuery::Warnings,
                                   options.filter);
        auto slow =
            std::async(std::launch::async, Ask, options.address, FleetQuery::Slow, options.filter);
        auto trend = std::async(std::launch::async, Ask, options.address, FleetQuery::Trend, days);
        // get() throws a task's exception again on this thread, where WithArchiveErrors can catch
        // it. If one throws, the destructors of the remaining futures still wait for their tasks
        // to end.
        answers.runs = runs.get();
        answers.failing = failing.get();
        answers.warnings = warnings.get();
        answers.slow = slow.get();
        answers.trend = trend.get();
    });
    if (options.output == "-") {
        WriteFleetPage(std::cout, answers, options.latest);
        return;
    }
    // Opened only after every answer is in, because trunc empties an existing page: a failed query
    // leaves the old one as it was.
    std::ofstream out(options.output, std::ios::binary | std::ios::trunc);
    if (out)
        WriteFleetPage(out, answers, options.latest);
    // Closing flushes the last buffered bytes and sets the stream's fail state if that does not
    // work. The one test below thus covers a failed open, a failed write and a failed flush.
    out.close();
    if (!out) {
        std::fprintf(stderr, "rj archive report: cannot write %s\n", options.output.c_str());
        throw CLI::RuntimeError(EXIT_UNREADABLE);
    }
}

} // namespace

void AddArchiveReportCommand(CLI::App& archive) {
    // Shared with the callback, which runs after this function has returned.
    auto options = std::make_shared<ReportOptions>();
    CLI::App* command = archive.add_subcommand(
        "report", "Write the fleet's report page: the daily trend, failing objects, top warnings, "
                  "slowest steps, each row linking to its run");
    AddArchiveOption(*command, options->address);
    AddFilterOptions(*command, options->since, options->filter);
    command->add_option("--limit", options->filter.limit, "rows of each table at most")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    // Separate from --limit: it goes to WriteFleetPage as it is and does not change what the
    // queries fetch.
    command->add_option("--latest", options->latest, "the latest runs listed besides those named")
        ->capture_default_str();
    command->add_option("-o,--output", options->output, "the page's file (- for standard output)")
        ->required();
    command->callback([options] { RunReport(*options); });
}
