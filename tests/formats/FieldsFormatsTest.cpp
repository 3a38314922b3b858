// Fields in the exchange formats: the JSON round trip keeps every kind and
// every byte, OTLP carries them as typed attributes, the trace events as args.
#include "formats/DocumentEdits.h"
#include "formats/Exports.h"
#include "report/RunJournal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <sstream>

using nlohmann::json;
using runjournal::Field;
using runjournal::Fields;
using runjournal::FieldValue;

namespace {

// The tests address these items by position: the root carries "host", item 0 is Front, item 1 the
// warning and item 2 the item without fields. Adding an item or field in between shifts the
// indices they use.
RunJournal WithFields() {
    RunJournal report("Nightly run");
    report.GetItem(-1).SetField("host", "cutter-7");
    // The integer is -(2^53 + 1), the first one below zero that a double can't hold; passing
    // through a double would turn it into -9007199254740992.
    report.OpenItem("Front", LogItem::MODEL, LogItem::INFO, LogItem::NONE)
        .SetField("points", std::int64_t{-9007199254740993})
        .SetField("area", 2.0)
        .SetField("ok", false);
    // Infinity has no number form in JSON, and the last field has a key and a text that are both
    // invalid UTF-8, so the two need their exact bytes stored separately.
    report.Warning("gap too wide", LogItem::MODEL,
                   {{"gap_mm", 0.45},
                    {"huge", std::numeric_limits<double>::infinity()},
                    {"\xff key", "\xfe text"}});
    report.AddItem("plain", LogItem::PIECE, LogItem::INFO, LogItem::NONE);
    return report;
}

std::string Json(const RunJournal& report) {
    std::ostringstream out;
    runjournal::WriteJson(out, report);
    return out.str();
}

} // namespace

TEST(FieldsInFormats, JsonRoundTripKeepsKindsAndBytes) {
    const RunJournal report = WithFields();
    const std::string text = Json(report);
    std::istringstream in(text);
    const RunJournal back = runjournal::ReadJson(in);
    for (int idx = -1; idx < report.GetItemCount(); ++idx) {
        SCOPED_TRACE(idx);
        // Compares kinds as well as values, which is what the next checks on the document rely on.
        EXPECT_EQ(report.GetItemFields(idx), back.GetItemFields(idx));
    }
    EXPECT_EQ(text, Json(back));
    const json document = json::parse(text);
    // The extra braces build an array holding one object; the parentheses keep the commas from
    // splitting the macro's arguments.
    EXPECT_EQ((json{{{"key", "host"}, {"text", "cutter-7"}}}), document["root"]["fields"]);
    const json& front = document["items"][0]["fields"];
    EXPECT_EQ((json{{"key", "area"}, {"real", 2.0}}), front[1]);
    // Needed besides the comparison above, because the library treats the numbers 2 and 2.0 as
    // equal.
    EXPECT_TRUE(front[1]["real"].is_number_float()); // 2.0 stays a real, not the integer 2
    EXPECT_EQ("inf", document["items"][1]["fields"][1]["real"]);
    EXPECT_FALSE(document["items"][2].contains("fields")); // none: the member is left out
    EXPECT_TRUE(document["items"][1]["fields"][2].contains("key_base64"));
    EXPECT_TRUE(document["items"][1]["fields"][2].contains("text_base64"));
}

TEST(FieldsInFormats, JsonReaderRefusesBadFields) {
    const std::string good = Json(WithFields());
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        return Replaced(good, from, to);
    };
    // Some replacements leave the rest of the object in place: putting "real":1 where the key
    // stood gives an object with "real" two times, and renaming "area" to "points" repeats the key
    // of the field before it.
    const struct {
        std::string input, error;
    } cases[] = {
        {replaced("{\"key\":\"area\",\"real\":2.0}", "{\"key\":\"area\"}"), "without a value"},
        {replaced("{\"key\":\"area\",", "{\"real\":1,"), "two values"},
        {replaced("{\"key\":\"area\",\"real\":2.0}", "{\"real\":2.0}"), "without \"key\""},
        {replaced("{\"key\":\"area\",", "{\"key\":\"points\","), "\"points\" twice"},
        {replaced("\"boolean\":false", "\"boolean\":0"), "not true or false"},
        {replaced("\"real\":\"inf\"", "\"real\":\"huge\""), "neither a number"},
        {replaced("\"boolean\":false", "\"colour\":false"), "unknown member \"colour\" of a field"},
        {replaced("[{\"key\":\"host\"", "[7,{\"key\":\"host\""), "not an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::istringstream in(c.input);
        try {
            runjournal::ReadJson(in);
            // Reached only when the reader returns normally, so a document that is taken by
            // mistake fails its case.
            ADD_FAILURE() << "accepted";
        } catch (const runjournal::JsonImportError& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.error)) << e.what();
        }
    }
}

TEST(FieldsInFormats, OtlpAttributesAndTraceArgs) {
    const RunJournal report = WithFields();
    std::ostringstream otlp;
    runjournal::WriteOtlp(otlp, report, nullptr, runjournal::OtlpOptions());
    std::istringstream lines(otlp.str());
    // One map serves for the whole output, which works because no two fields of the report share a
    // key; a repeated key would keep just the last value.
    std::map<std::string, json> attributes; // by key, of every span and log record
    std::string line;
    while (std::getline(lines, line)) {
        const json request = json::parse(line);
        // The records are const, and operator[] on a const json adds nothing, so every span and
        // log record must have "attributes", even if empty. Events inside spans are not searched:
        // the warning's fields have to be found in its log record.
        const auto take = [&](const json& records) {
            for (const json& record : records)
                for (const json& attribute : record["attributes"])
                    attributes[attribute["key"]] = attribute["value"];
        };
        if (request.contains("resourceSpans"))
            take(request["resourceSpans"][0]["scopeSpans"][0]["spans"]);
        else
            take(request["resourceLogs"][0]["scopeLogs"][0]["logRecords"]);
    }
    EXPECT_EQ((json{{"stringValue", "cutter-7"}}), attributes["host"]);
    // A string, as OTLP's JSON form has it for 64-bit integers, so the last digit survives.
    EXPECT_EQ((json{{"intValue", "-9007199254740993"}}), attributes["points"]);
    EXPECT_EQ((json{{"doubleValue", 2.0}}), attributes["area"]);
    EXPECT_EQ((json{{"boolValue", false}}), attributes["ok"]);
    EXPECT_EQ((json{{"doubleValue", 0.45}}), attributes["gap_mm"]);
    // OTLP spells this value differently from the report's own JSON, where it is "inf".
    EXPECT_EQ((json{{"doubleValue", "Infinity"}}), attributes["huge"]);

    std::ostringstream trace;
    runjournal::WriteTraceEvents(trace, report);
    // Copied, not bound to a reference, since the parsed document is a temporary that is gone
    // after this statement.
    const json events = json::parse(trace.str())["traceEvents"];
    EXPECT_EQ((json{{"host", "cutter-7"}}), events[0]["args"]["fields"]);
    // Read as an integer: the trace has to hold the number with all its digits.
    EXPECT_EQ(-9007199254740993, events[1]["args"]["fields"]["points"].get<std::int64_t>());
    EXPECT_EQ(0.45, events[2]["args"]["fields"]["gap_mm"].get<double>());
    EXPECT_FALSE(events[3]["args"].contains("fields"));
}
