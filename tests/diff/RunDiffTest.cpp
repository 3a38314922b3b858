// The difference of two runs on the table of paired runs, its order, and
// the text and JSON forms.
#include "codec/detail/Base64.h"
#include "formats/FormatFixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

// Runs DiffRuns on pairs of small runs and checks the differences, their order and the text and
// JSON written from them. Many pairs come from PairedRunsTable, whose rows hold a builder for each
// run, the expected kinds in order and whether there is a regression. Rows are picked by name, by
// index or as the last one, so reordering the table affects these tests. Options sets the limit
// for slower items to 50 percent; without it durations are not compared. Tests on counting, order
// and deep paths build their own runs.
runjournal::DiffOptions Options() {
    runjournal::DiffOptions options;
    options.slower_percent = 50;
    return options;
}

} // namespace

TEST(RunDiff, TableOfPairedRuns) {
    for (const PairedRuns& pair : PairedRunsTable()) {
        SCOPED_TRACE(pair.name);
        // Fresh runs for every row, so nothing built for one pair reaches the next.
        RunJournal base, now;
        pair.base(base);
        pair.now(now);
        const std::vector<runjournal::RunDifference> differences =
            runjournal::DiffRuns(base, now, Options());
        // Comparing whole lists checks number, kinds and order at once.
        std::vector<runjournal::DifferenceKind> kinds;
        for (const auto& d : differences)
            kinds.push_back(d.kind);
        EXPECT_EQ(pair.kinds, kinds);
        EXPECT_EQ(pair.regression, runjournal::HasRegression(differences));
    }
}

TEST(RunDiff, WhatEachDifferenceSays) {
    // Finds a row by name and throws if there is none, so a renamed row fails the test instead of
    // skipping its checks. The runs end with the lambda, so the differences returned must stand on
    // their own without them.
    const auto diff = [](const char* name) {
        for (const PairedRuns& pair : PairedRunsTable())
            if (std::string(pair.name) == name) {
                RunJournal base, now;
                pair.base(base);
                pair.now(now);
                return runjournal::DiffRuns(base, now, Options());
            }
        throw std::logic_error(name);
    };
    const auto fatal = diff("new fatal");
    ASSERT_EQ(1u, fatal.size());
    // The path ends at the object that holds the message; the message's text is kept apart from
    // it.
    EXPECT_EQ("ACTIVITY Import / FILE batch1 / MODEL Back", runjournal::PathText(fatal[0].path));
    EXPECT_EQ("Seam open", fatal[0].message);
    EXPECT_EQ(1, fatal[0].count);
    const auto renamed = diff("renamed object");
    // Objects are matched by name, so a rename shows as two differences, one under the old name
    // and one under the new.
    ASSERT_EQ(2u, renamed.size());
    EXPECT_EQ("Back", renamed[0].path.back().descr);
    EXPECT_EQ("Rear", renamed[1].path.back().descr);
    const auto status = diff("worse status");
    ASSERT_EQ(1u, status.size());
    EXPECT_EQ(LogItem::INFO, status[0].base_status);
    EXPECT_EQ(LogItem::FATAL, status[0].new_status);
    const auto slower = diff("slower item");
    ASSERT_EQ(1u, slower.size());
    // Three times as long is 200% slower, well beyond the 50 in Options.
    EXPECT_EQ(3 * slower[0].base_ns, slower[0].new_ns);
    // Without a threshold durations are not compared at all.
    RunJournal base, now;
    BuildRun(base, {{-1, LogItem::FILE, LogItem::INFO, LogItem::NONE, "f"}});
    BuildRun(now, {{-1, LogItem::FILE, LogItem::INFO, LogItem::NONE, "f"}}, 0, 10);
    EXPECT_TRUE(runjournal::DiffRuns(base, now).empty());
}

TEST(RunDiff, MessagesCountByMultiplicityAndOrderIsByPath) {
    using L = LogItem;
    RunJournal base, now;
    // The first value of a row is the index of its parent in this list, -1 for the report itself:
    // 0 puts "Twice" under zeta, and 2 puts "Gone" under alpha.
    BuildRun(base, {
                       {-1, L::FILE, L::INFO, L::NONE, "zeta"},
                       {0, L::MESSAGE, L::WARNING, L::NONE, "Twice"},
                       {-1, L::FILE, L::INFO, L::NONE, "alpha"},
                       {2, L::MESSAGE, L::FATAL, L::NONE, "Gone"},
                   });
    // Case does not count when names and messages are matched. "Twice" occurs once in the base and
    // three times here in other spellings, so two are new. "Gone" has no counterpart, which makes
    // it resolved, and ALPHA is the same object as alpha.
    BuildRun(now, {
                      {-1, L::FILE, L::INFO, L::NONE, "zeta"},
                      {0, L::MESSAGE, L::WARNING, L::NONE, "twice"},
                      {0, L::MESSAGE, L::WARNING, L::NONE, "TWICE"},
                      {0, L::MESSAGE, L::WARNING, L::NONE, "twice"},
                      {-1, L::FILE, L::INFO, L::NONE, "ALPHA"},
                      {-1, L::MESSAGE, L::WARNING, L::NONE, "At the top"},
                  });
    const auto differences = runjournal::DiffRuns(base, now);
    ASSERT_EQ(3u, differences.size());
    // The report itself first, then alpha before zeta whatever the runs' order.
    EXPECT_EQ(runjournal::DifferenceKind::NewWarning, differences[0].kind);
    // An empty path stands for the report itself, and sorts before every object.
    EXPECT_TRUE(differences[0].path.empty());
    EXPECT_EQ(runjournal::DifferenceKind::ResolvedFatal, differences[1].kind);
    EXPECT_EQ("ALPHA", differences[1].path.Steps()[0].descr); // spelt as the new run spells it
    EXPECT_EQ(runjournal::DifferenceKind::NewWarning, differences[2].kind);
    EXPECT_EQ(2, differences[2].count);
    // The same runs always give the same bytes.
    std::ostringstream a, b;
    // The second text comes from a new DiffRuns call, so the comparison covers both the
    // differencing and the writing.
    runjournal::WriteDiffJson(a, differences, false);
    runjournal::WriteDiffJson(b, runjournal::DiffRuns(base, now), false);
    EXPECT_EQ(a.str(), b.str());
}

TEST(RunDiff, TextAndJsonForms) {
    // This row and row 7 below are taken by position, so a row inserted before them changes what
    // this test compares.
    const PairedRuns& pair = PairedRunsTable()[1]; // new fatal
    RunJournal base, now;
    pair.base(base);
    pair.now(now);
    auto differences = runjournal::DiffRuns(base, now, Options());
    RunJournal removed;
    PairedRunsTable()[7].base(removed); // with an extra model, Collar
    // Only the removal is taken over from the second diff, which gives a list with one regression
    // and one difference that is none. Appended last it still stands in path order, Back before
    // Collar.
    for (auto& d : runjournal::DiffRuns(removed, now, Options()))
        if (d.kind == runjournal::DifferenceKind::ObjectRemoved)
            differences.push_back(d);
    std::ostringstream text, colour, regressions;
    runjournal::WriteDiffText(text, differences, false, false);
    // Each object's path is a heading with its differences indented below it. The totals use the
    // singular for one.
    EXPECT_EQ("ACTIVITY Import / FILE batch1 / MODEL Back\n"
              "  + new FATAL: Seam open\n"
              "ACTIVITY Import / FILE batch1 / MODEL Collar\n"
              "  - removed\n"
              "2 differences, 1 regression\n",
              text.str());
    runjournal::WriteDiffText(colour, differences, false, true);
    // The colour starts at the mark and is reset before the line ends, so it does not run on into
    // the next line.
    EXPECT_NE(std::string::npos, colour.str().find("\x1b[31m+ new FATAL: Seam open\x1b[0m"));
    // With the third argument true only regressions are written, and a removed object is not one.
    runjournal::WriteDiffText(regressions, differences, true, false);
    EXPECT_EQ(std::string::npos, regressions.str().find("removed"));
    std::ostringstream json;
    runjournal::WriteDiffJson(json, differences, false);
    const nlohmann::json document = nlohmann::json::parse(json.str());
    EXPECT_EQ(1, document["regressions"]);
    ASSERT_EQ(2u, document["differences"].size());
    EXPECT_EQ("new_fatal", document["differences"][0]["kind"]);
    EXPECT_EQ("Seam open", document["differences"][0]["message"]);
    // Index 2 is the third step, after the activity and the file.
    EXPECT_EQ("MODEL", document["differences"][0]["path"][2]["type"]);
}

// Names and messages that are not valid UTF-8 keep their exact bytes beside
// the text with U+FFFD, so that two objects never read as one.
TEST(RunDiff, JsonKeepsBytesThatAreNotUtf8) {
    const PairedRuns& pair = PairedRunsTable().back();
    // back() follows whatever row is last, so the name is checked before the rest relies on it.
    ASSERT_EQ(std::string("bytes that are not UTF-8"), pair.name);
    RunJournal base, now;
    pair.base(base);
    pair.now(now);
    std::ostringstream out;
    runjournal::WriteDiffJson(out, runjournal::DiffRuns(base, now, Options()), false);
    // The parser rejects text that is not valid UTF-8, so getting past this line shows that the
    // raw bytes were replaced.
    const nlohmann::json diff = nlohmann::json::parse(out.str());
    // A missing key gives an empty string, which decodes to nothing and then fails the comparison
    // with the expected bytes. EXPECT is used because ASSERT cannot stand in a lambda that returns
    // a value.
    const auto bytes = [](const nlohmann::json& object, const char* key) {
        const std::string base64 = object.value(std::string(key) + "_base64", std::string());
        std::string decoded;
        EXPECT_TRUE(runjournal::DecodeBase64(base64.data(), base64.size(), decoded)) << base64;
        return decoded;
    };
    // Both objects read as "Sleeve" with U+FFFD in the plain text; only the decoded bytes fe and
    // ff tell them apart. A null message marks a row where none is checked.
    const struct {
        const char* descr; // of the object's last step
        const char* message;
    } expected[] = {
        {"Sleeve \xfe", nullptr},
        {"Sleeve \xfe", "Seam \xff open"},
        {"Sleeve \xff", nullptr},
    };
    ASSERT_EQ(3u, diff["differences"].size());
    for (std::size_t i = 0; i < 3; ++i) {
        const nlohmann::json& d = diff["differences"][i];
        SCOPED_TRACE(d.dump());
        const nlohmann::json& leaf = d["path"].back();
        EXPECT_EQ("Sleeve \xef\xbf\xbd", leaf["description"]);
        EXPECT_EQ(expected[i].descr, bytes(leaf, "description"));
        EXPECT_FALSE(d["path"][0].contains("description_base64")); // valid UTF-8 as it stands
        if (expected[i].message != nullptr) {
            EXPECT_EQ("Seam \xef\xbf\xbd open", d["message"]);
            EXPECT_EQ(expected[i].message, bytes(d, "message"));
        }
    }
}

// Any step of a shared path found by its index is the one the walk from the
// top gives, at every depth of a chain.
TEST(RunDiff, EveryStepOfADeepPathIsFoundByIndex) {
    RunJournal base, now;
    const int depth = 300;
    for (int i = 0; i < depth; ++i) {
        // The name carries the level, so a step found at the wrong depth cannot pass for the right
        // one. The statuses differ at every level, so each of the 300 objects gives one
        // difference.
        const std::string name = "f" + std::to_string(i);
        base.OpenItem(name.c_str(), LogItem::FILE, LogItem::INFO, LogItem::NONE);
        now.OpenItem(name.c_str(), LogItem::FILE, LogItem::WARNING, LogItem::NONE);
    }
    const auto differences = runjournal::DiffRuns(base, now);
    ASSERT_EQ(static_cast<std::size_t>(depth), differences.size());
    for (const runjournal::RunDifference& d : differences) {
        const std::vector<runjournal::PathStep> steps = d.path.Steps();
        // The lengths must agree first, as the loop uses the length of Steps() to index the path.
        ASSERT_EQ(d.path.size(), steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i)
            ASSERT_EQ("f" + std::to_string(i), d.path[i].descr) << "depth " << steps.size();
        ASSERT_EQ(steps.back().descr, d.path.back().descr);
    }
}
