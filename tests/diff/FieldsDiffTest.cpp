// The difference of two runs and fields: a changed field of a matched
// object, thresholds for numeric fields, formatted warnings counted by their
// format, and the text and JSON forms.
#include "diff/RunDiff.h"
#include "report/Format.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

using runjournal::DifferenceKind;
using runjournal::FieldThreshold;
using runjournal::RunDifference;

namespace {

// A run whose model "Front" has the fields given, and a formatted warning.
RunJournal RunWith(runjournal::Fields fields, double gap) {
    RunJournal report("run");
    report.OpenItem("batch1", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    LogItem& front = report.OpenItem("Front", LogItem::MODEL, LogItem::INFO, LogItem::NONE);
    for (runjournal::Field& field : fields)
        front.SetField(field.key, field.value);
    // The gap is passed as an argument beside the format, so runs with gaps of 0.45 and 0.52
    // produce different texts of one and the same format.
    report.Warning(LogItem::MODEL, "gap of {:.2f} mm", gap);
    return report;
}

// Keeps the order of the differences, which the tests rely on when they index the result.
std::vector<RunDifference> FieldChanges(const std::vector<RunDifference>& all) {
    std::vector<RunDifference> fields;
    for (const RunDifference& d : all)
        if (d.kind == DifferenceKind::FieldChanged)
            fields.push_back(d);
    return fields;
}

} // namespace

TEST(FieldsDiff, ChangedFieldsOfMatchedObjects) {
    // Between the two runs "points" stays equal, "gap_mm" changes, "gone" exists only in the base
    // and "new" only in the later run. That makes three differences; the equal field yields none.
    const RunJournal base = RunWith({{"points", 3184}, {"gap_mm", 0.45}, {"gone", true}}, 0.45);
    const RunJournal now = RunWith({{"points", 3184}, {"gap_mm", 0.52}, {"new", "x"}}, 0.52);
    const auto all = runjournal::DiffRuns(base, now);
    // The two formatted warnings count as one: no message difference at all.
    for (const RunDifference& d : all)
        EXPECT_NE(DifferenceKind::NewWarning, d.kind);
    const auto fields = FieldChanges(all);
    ASSERT_EQ(3u, fields.size());
    EXPECT_EQ("gap_mm", fields[0].field);
    EXPECT_EQ(0.45, fields[0].base_value.GetReal());
    EXPECT_EQ(0.52, fields[0].new_value.GetReal());
    EXPECT_FALSE(fields[0].regression); // no threshold: reported, but no regression
    EXPECT_EQ("gone", fields[1].field);
    // A field missing on one side is told by the has_ flags, not by a special value.
    EXPECT_TRUE(fields[1].has_base_value && !fields[1].has_new_value);
    EXPECT_EQ("new", fields[2].field);
    EXPECT_TRUE(!fields[2].has_base_value && fields[2].has_new_value);
    EXPECT_EQ("FILE batch1 / MODEL Front", runjournal::PathText(fields[0].path));
    // A run compared with itself has no differences, although it holds a warning and fields.
    EXPECT_TRUE(runjournal::DiffRuns(base, base).empty());
}

TEST(FieldsDiff, ThresholdsOfNumericFields) {
    // A change within the threshold for its key isn't reported at all, while a change to a key
    // without a threshold is reported but is no regression. The two flags are therefore separate.
    struct Case {
        const char* threshold;
        double base, now;
        bool reported, regression;
    };
    // The change is measured against the base value: 0.45 to 0.52 is 0.07 / 0.45, or 15.6%, and
    // 0.52 to 0.45 is -13.5%. A sign limits the threshold to one direction.
    const Case cases[] = {
        {"gap_mm:+20%", 0.45, 0.52, false, false}, // +15.6%: within
        {"gap_mm:+10%", 0.45, 0.52, true, true},
        {"gap_mm:+10%", 0.52, 0.45, false, false}, // shrunk: not what +10% watches
        {"gap_mm:-10%", 0.52, 0.45, true, true},
        {"gap_mm:10", 0.52, 0.45, true, true},   // either way, % left out
        {"gap_mm:10%", 0.0, 0.01, true, true},   // from zero: beyond any percentage
        {"other:+10%", 0.45, 0.52, true, false}, // the threshold of another key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.threshold) + " " + std::to_string(c.base) + " -> " +
                     std::to_string(c.now));
        FieldThreshold threshold;
        ASSERT_TRUE(runjournal::ParseFieldThreshold(c.threshold, threshold));
        // Both runs get the same warning gap of 1, so the field is the only thing that can differ.
        const auto fields = FieldChanges(runjournal::DiffRuns(RunWith({{"gap_mm", c.base}}, 1),
                                                              RunWith({{"gap_mm", c.now}}, 1),
                                                              {-1, 0, {threshold}}));
        ASSERT_EQ(c.reported ? 1u : 0u, fields.size());
        if (c.reported) {
            // Read only when a change was reported, since otherwise the list is empty.
            EXPECT_EQ(c.regression, fields[0].regression);
        }
    }
    FieldThreshold unused;
    // Refused are a missing or empty key or number, a word, a double sign, and 1e999, which is too
    // large for a double.
    for (const char* bad :
         {"gap_mm", ":+5%", "gap_mm:", "gap_mm:+", "gap_mm:five%", "gap_mm:+-5", "gap_mm:1e999"})
        EXPECT_FALSE(runjournal::ParseFieldThreshold(bad, unused)) << bad;
    EXPECT_TRUE(runjournal::ParseFieldThreshold("a:b:+5%", unused)); // the key holds a colon
    // The key ends at the last colon, so only what follows it is read as the limit.
    EXPECT_EQ("a:b", unused.key);
}

TEST(FieldsDiff, TextAndJsonForms) {
    // The gap doubles, a change of 100% against a limit of 50, and so is a regression. The host
    // has no threshold and is absent from the second run.
    const auto all =
        runjournal::DiffRuns(RunWith({{"gap_mm", 0.45}, {"host", "a"}}, 1),
                             RunWith({{"gap_mm", 0.9}}, 1), {-1, 0, {{"gap_mm", 50, 1}}});
    std::ostringstream text, json;
    runjournal::WriteDiffText(text, all, false, false);
    // In the text form "!" marks a regression and "~" a change that is only reported.
    EXPECT_NE(std::string::npos, text.str().find("  ! field gap_mm: 0.45 -> 0.9\n"));
    EXPECT_NE(std::string::npos, text.str().find("  ~ field host: \"a\" -> (none)\n"));
    runjournal::WriteDiffJson(json, all, false);
    const nlohmann::json document = nlohmann::json::parse(json.str());
    const nlohmann::json& gap = document["differences"][0];
    EXPECT_EQ("field_changed", gap["kind"]);
    EXPECT_EQ("gap_mm", gap["field"]);
    // A value is written as an object whose key names its type, here "real".
    EXPECT_EQ((nlohmann::json{{"real", 0.45}}), gap["base_value"]);
    EXPECT_EQ((nlohmann::json{{"real", 0.9}}), gap["new_value"]);
    // A missing value is left out of the JSON altogether, where the text form prints "(none)".
    EXPECT_FALSE(document["differences"][1].contains("new_value"));
}
