// rj json, junit, otlp, trace, import and diff, run as a user runs them.
#include "RjCommandFixture.h"
#include "formats/Exports.h"
#include "formats/FormatFixtures.h"

namespace {

// Checks the rj conversion and diff commands against the library itself: each test builds a
// report, passes it to Rj as a journal or as JSON from JsonOf, and compares the command's output
// with what the matching runjournal writer gives for the same data. Most expected text is
// therefore computed on the spot through Written, so a change of format in the library alone does
// not break these tests, while a difference in how rj loads, options or writes does. Exit codes
// are part of the contract: 0 for success, 1 for a regression, 2 for input or output that is
// refused, 64 for wrong usage.
class RjFormats : public RjCommand {
protected:
    // `report` in JSON form, written by the library.
    fs::path JsonOf(const std::string& name, const RunJournal& report) const {
        const fs::path path = Path(name + ".json");
        // A second call with the same name replaces the file, which the diff test relies on for
        // "new". The stream closes on return, so the whole text is on disk before a command reads
        // it.
        std::ofstream out(path, std::ios::binary);
        runjournal::WriteJson(out, report);
        return path;
    }
};

// Runs `write` on a string stream, so a library writer's output can be compared with a command's
// captured output.
template <typename Write> std::string Written(Write write) {
    std::ostringstream out;
    write(out);
    return out.str();
}

TEST_F(RjFormats, EachFormatOfAJournalOrItsJson) {
    RunJournal report("Night batch");
    const std::string journal = ExampleJournal(report).string();
    JournalLoadInfo info;
    // Expected texts come from the loaded journal, not from `report`, because rj too sees only
    // what the file holds.
    const RunJournal loaded = RunJournal::LoadJournal(journal, &info);
    const std::string json = JsonOf("example", loaded).string();
    // The order matters: cases[1] is used again below for the -o check.
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"json", journal},
         Written([&](std::ostream& o) { runjournal::WriteJson(o, loaded, &info); })},
        {{"junit", journal}, Written([&](std::ostream& o) { runjournal::WriteJUnit(o, loaded); })},
        {{"otlp", journal},
         Written([&](std::ostream& o) { runjournal::WriteOtlp(o, loaded, &info); })},
        {{"otlp", "--batch", "2", journal},
         Written([&](std::ostream& o) { runjournal::WriteOtlp(o, loaded, &info, {2}); })},
        {{"trace", journal},
         Written([&](std::ostream& o) { runjournal::WriteTraceEvents(o, loaded); })},
        // The JSON form as input gives the same, without journal fields.
        {{"junit", json}, Written([&](std::ostream& o) { runjournal::WriteJUnit(o, loaded); })},
        {{"json", json}, Written([&](std::ostream& o) { runjournal::WriteJson(o, loaded); })},
    };
    for (const auto& c : cases) {
        // The two otlp cases print the same trace, since --batch is not part of it.
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const Result result = Rj(c.args);
        EXPECT_EQ(0, result.exit) << result.err;
        EXPECT_EQ(c.expected, result.out);
        EXPECT_EQ("", result.err);
    }
    const fs::path out = Path("out.xml");
    // With -o the file must hold exactly what the command otherwise prints.
    EXPECT_EQ(0, Rj({"junit", journal, "-o", out.string()}).exit);
    EXPECT_EQ(cases[1].expected, ReadFile(out));
}

TEST_F(RjFormats, ImportRebuildsTheJournal) {
    RunJournal report("Nightly");
    BuildRandomReport(report, 7);
    const fs::path json = JsonOf("random", report);
    const fs::path journal = Path("imported.rjl");
    const Result result = Rj({"import", json.string(), journal.string()});
    // Stops here on failure, as the load below needs the imported file.
    ASSERT_EQ(0, result.exit) << result.err;
    JournalLoadInfo info;
    const RunJournal back = RunJournal::LoadJournal(journal.string(), &info);
    EXPECT_TRUE(info.ended_cleanly);
    // Both sides are written without load info, so only the report's content is compared.
    EXPECT_EQ(Written([&](std::ostream& o) { runjournal::WriteJson(o, report); }),
              Written([&](std::ostream& o) { runjournal::WriteJson(o, back); }));
    // An existing file is never overwritten; a broken document is refused.
    const Result again = Rj({"import", json.string(), journal.string()});
    EXPECT_EQ(2, again.exit);
    EXPECT_NE(std::string::npos, again.err.find(journal.string())) << again.err;
    // The temporary stream closes at the end of this statement, so rj reads the complete, cut-off
    // document.
    std::ofstream(Path("broken.json")) << "{\"format\":\"runjournal-report\",";
    const Result broken = Rj({"import", Path("broken.json").string(), Path("x.rjl").string()});
    EXPECT_EQ(2, broken.exit);
    EXPECT_NE(std::string::npos, broken.err.find("not JSON")) << broken.err;
    EXPECT_FALSE(fs::exists(Path("x.rjl")));
}

TEST_F(RjFormats, DiffGatesOnThePairedRuns) {
    for (const PairedRuns& pair : PairedRunsTable()) {
        SCOPED_TRACE(pair.name);
        RunJournal base, now;
        pair.base(base);
        pair.now(now);
        // One side as a journal, the other as JSON: both are read.
        const fs::path basePath = Path("base.rjl");
        // The path is shared by all pairs; each one starts without the previous pair's journal.
        fs::remove(basePath);
        base.StartJournal(basePath.string());
        base.StopJournal();
        const std::string newPath = JsonOf("new", now).string();
        const Result text = Rj({"diff", basePath.string(), newPath, "--slower", "50"});
        EXPECT_EQ(pair.regression ? 1 : 0, text.exit) << text.err;
        // rj compares the runs rolled up, as every reading command shows them.
        base.GetItem(-1).Refresh();
        now.GetItem(-1).Refresh();
        // The 50 matches --slower; the command line does not pass 1000000, so it has to equal rj's
        // default.
        const auto expected = runjournal::DiffRuns(base, now, {50, 1000000});
        EXPECT_EQ(
            Written([&](std::ostream& o) { runjournal::WriteDiffText(o, expected, false, false); }),
            text.out);
        const Result json =
            Rj({"diff", "--json", "--regressions", "--slower=50", basePath.string(), newPath});
        // --regressions narrows what is listed, not the verdict.
        EXPECT_EQ(text.exit, json.exit);
        EXPECT_EQ(Written([&](std::ostream& o) { runjournal::WriteDiffJson(o, expected, true); }),
                  json.out);
    }
    // An empty run against one with a single FATAL message: that alone is a regression, with no
    // threshold given.
    const Result colour =
        Rj({"diff", "--color", "always", JsonOf("a", RunJournal()).string(),
            JsonOf("b",
                   [] {
                       RunJournal r;
                       r.AddItem(-1, "x", LogItem::MESSAGE, LogItem::FATAL, LogItem::NONE);
                       return r;
                   }())
                .string()});
    EXPECT_EQ(1, colour.exit);
    EXPECT_NE(std::string::npos, colour.out.find("\x1b[31m+ new FATAL: x")) << colour.out;
    // Neither file exists; the error has to name the first, and 2 keeps it apart from a
    // regression's 1.
    const Result missing = Rj({"diff", Path("none.rjl").string(), Path("none.json").string()});
    EXPECT_EQ(2, missing.exit);
    EXPECT_NE(std::string::npos, missing.err.find("none.rjl")) << missing.err;
}

TEST_F(RjFormats, DiffThresholdsOfFields) {
    // Both runs use the same item name, so that the diff pairs them and compares their fields.
    const auto run = [](double gap, std::int64_t points) {
        RunJournal report("run");
        report.OpenItem("Front", LogItem::MODEL, LogItem::INFO, LogItem::NONE)
            .SetField("gap_mm", gap)
            .SetField("points", points);
        return report;
    };
    const std::string base = JsonOf("base", run(0.45, 3184)).string();
    const std::string now = JsonOf("new", run(0.52, 3000)).string(); // +15.6%, -5.8%
    // The gap rises by 0.07 / 0.45 = 15.6%: past +10% (exit 1), within +20% (exit 0). A limit
    // without a sign acts as a rise, and -10% watches only for a fall, so the rise passes. Points
    // fall by 184 / 3184 = 5.8%, past -5% but within -6%; one exceeded threshold is enough for
    // exit 1.
    const struct {
        std::vector<std::string> specs;
        int exit;
    } cases[] = {
        {{}, 0}, // changes without thresholds are shown but are no regression;
                 // a change within its threshold is left out
        {{"gap_mm:+20%"}, 0},
        {{"gap_mm:+10%"}, 1},
        {{"gap_mm:10"}, 1},
        {{"gap_mm:-10%"}, 0},
        {{"gap_mm:+20%", "points:-5%"}, 1},
        {{"gap_mm:+20%", "points:-6%"}, 0},
    };
    // Reads the same files rj gets, so both diffs start from the numbers as JSON holds them.
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return runjournal::ReadJson(in);
    };
    for (const auto& c : cases) {
        // Both spellings: "--field SPEC" for the first, "--field=SPEC" after it.
        std::vector<std::string> args = {"diff"};
        std::vector<runjournal::FieldThreshold> thresholds;
        for (const std::string& spec : c.specs) {
            // `thresholds` grows at the end of each pass, so it is empty only for the first spec.
            if (thresholds.empty()) {
                args.push_back("--field");
                args.push_back(spec);
            } else {
                args.push_back("--field=" + spec);
            }
            runjournal::FieldThreshold threshold;
            ASSERT_TRUE(runjournal::ParseFieldThreshold(spec, threshold)) << spec;
            thresholds.push_back(threshold);
        }
        args.push_back(base);
        args.push_back(now);
        SCOPED_TRACE(::testing::PrintToString(args));
        const Result result = Rj(args);
        EXPECT_EQ(c.exit, result.exit) << result.err;
        // -1 stands where the other test has its --slower value, as no --slower is passed here.
        const auto expected =
            runjournal::DiffRuns(read(base), read(now), {-1, 1000000, thresholds});
        EXPECT_EQ(
            Written([&](std::ostream& o) { runjournal::WriteDiffText(o, expected, false, false); }),
            result.out);
        if (c.specs.empty()) {
            EXPECT_NE(std::string::npos, result.out.find("gap_mm")) << result.out;
        }
    }
    // A spec that is not KEY:[+|-]PCT% is a usage error that says what it wants.
    for (const std::string spec : {"gap_mm", "gap_mm:+", "gap_mm:+x%", ":20%", "gap_mm:20%%"}) {
        SCOPED_TRACE(spec);
        const Result bad = Rj({"diff", "--field", spec, base, now});
        EXPECT_EQ(64, bad.exit);
        EXPECT_NE(std::string::npos, bad.err.find("'" + spec + "' is not KEY:+PCT%")) << bad.err;
        EXPECT_EQ("", bad.out);
    }
}

} // namespace
