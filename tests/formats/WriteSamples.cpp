// Writes every exchange format of the test reports into a folder, for the
// external checkers: the JSON Schema validator, the XML parser and the
// OTLP protobuf decoder. Usage: write_samples FOLDER
#include "formats/Exports.h"
#include "formats/FormatFixtures.h"

#include <fstream>
#include <iostream>

namespace {

// A null `journal` means there is no load information to export. It goes to the JSON and OTLP
// writers alone; the JUnit and trace writers take just the report.
void WriteAll(const std::string& folder, const std::string& name, const RunJournal& report,
              const JournalLoadInfo* journal = nullptr) {
    const std::string stem = folder + "/" + name;
    // Binary mode keeps line ends as the writers produce them on Windows too. The folder must
    // exist beforehand, since ofstream creates files but no directories.
    std::ofstream json(stem + ".json", std::ios::binary),
        junit(stem + ".junit.xml", std::ios::binary), otlp(stem + ".otlp.jsonl", std::ios::binary),
        trace(stem + ".trace.json", std::ios::binary);
    runjournal::WriteJson(json, report, journal);
    runjournal::WriteJUnit(junit, report);
    runjournal::OtlpOptions options;
    options.spans_per_line = 8;
    runjournal::WriteOtlp(otlp, report, journal, options);
    runjournal::WriteTraceEvents(trace, report);
}

} // namespace

int main(int argc, char** argv) {
    // argc counts the program name as well, so 2 means exactly one argument.
    if (argc != 2) {
        std::cerr << "usage: write_samples FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    {
        RunJournal report("Nightly run");
        BuildTimedNightlyRun(report);
        WriteAll(folder, "nightly_run", report);
        // Same report object as above, so this set differs from nightly_run only in the load
        // information passed along.
        WriteAll(folder, "nightly_run_journal", report, &SampleJournal());
    }
    {
        RunJournal empty;
        WriteAll(folder, "empty", empty);
    }
    for (unsigned seed = 1; seed <= 40; ++seed) {
        RunJournal report("Root");
        BuildRandomReport(report, seed);
        // The seed is part of the name, so random_17.json leads back to BuildRandomReport with
        // seed 17.
        WriteAll(folder, "random_" + std::to_string(seed), report);
    }
    // Both runs of every pair, and their difference.
    runjournal::DiffOptions options;
    options.slower_percent = 50;
    int pairs = 0;
    for (const PairedRuns& pair : PairedRunsTable()) {
        RunJournal base, now;
        pair.base(base);
        pair.now(now);
        // Counting up before use makes the first stem pair_1, which gives pair_1_base.json,
        // pair_1_new.json and pair_1.diff.json among others.
        const std::string stem = "pair_" + std::to_string(++pairs);
        WriteAll(folder, stem + "_base", base);
        WriteAll(folder, stem + "_new", now);
        std::ofstream diff(folder + "/" + stem + ".diff.json", std::ios::binary);
        runjournal::WriteDiffJson(diff, runjournal::DiffRuns(base, now, options), false);
    }
    return 0;
}
