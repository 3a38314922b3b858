// The exchange formats: golden files of the worked example, the JSON round
// trip on random reports, what the JSON reader refuses, and the mapping of
// items onto JUnit cases, OTLP spans and trace events.
#include "JournalCheck.h"
#include "TempDir.h"
#include "codec/detail/TextOut.h"
#include "codec/detail/Utf8.h"
#include "diff/RunDiff.h"
#include "formats/DocumentEdits.h"
#include "formats/Exports.h"
#include "formats/FormatFixtures.h"
#include "report/detail/LogItemAccess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

using nlohmann::json;

namespace {

// Takes any callable that accepts a std::ostream&, so a test binds its report, options and journal
// info in a lambda and gets the whole output as one string, ready for a byte comparison.
template <typename Write> std::string Written(Write write) {
    std::ostringstream out;
    write(out);
    return out.str();
}

// Opened in binary mode so that no platform translates line ends and the comparison stays byte for
// byte. A missing file is reported here but does not stop the test: the function then returns an
// empty string, and the caller's comparison fails as well.
std::string Golden(const std::string& name) {
    std::ifstream in(std::string(RJ_GOLDEN_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "no golden file " << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The tuple holds parent index, type, status, saved flag, error count, warning count, description,
// begin and end, in that order. Fields set with SetField are not part of it, so a difference in
// them alone leaves two snapshots equal. Six members are plain ints: a new one must go to the same
// place here and in Everything, or values are compared under the wrong meaning without a compile
// error.
struct Snapshot {
    std::vector<std::tuple<int, int, int, int, int, int, std::string, std::int64_t, std::int64_t>>
        items;
    int current;
    bool operator==(const Snapshot& o) const { return items == o.items && current == o.current; }
};

// Everything a report holds, the root included.
Snapshot Everything(const RunJournal& report) {
    Snapshot s;
    // Index -1 is the root, so items[0] is the root and items[i + 1] is item i; a report without
    // items still gives one entry.
    for (int i = -1; i < report.GetItemCount(); ++i) {
        const LogItem& item = report.GetItem(i);
        const ItemTimes times = report.GetItemTimes(i);
        s.items.emplace_back(LogItemAccess::ParentIdx(item), item.GetType(), item.GetStatus(),
                             item.GetSaved(), item.GetErrorCount(), item.GetWarningCount(),
                             item.GetDescr(), times.begin_ns, times.end_ns);
    }
    s.current = report.GetCurrentItemIndex();
    return s;
}

// Reads without asking for the journal info. A JsonImportError passes through to the caller, which
// the refusal test depends on.
RunJournal FromJson(const std::string& text) {
    std::istringstream in(text);
    return runjournal::ReadJson(in);
}

} // namespace

TEST(ExchangeFormats, WorkedExampleMatchesItsGoldenFiles) {
    RunJournal report("Nightly run");
    // The fixture sets exact times from kStartNs on; with times from the clock no output could
    // match a stored file. It also leaves the root and item 12 without an end, so the golden files
    // cover open items too.
    BuildTimedNightlyRun(report);
    EXPECT_EQ(Golden("nightly_run.json"),
              Written([&](std::ostream& o) { runjournal::WriteJson(o, report); }));
    EXPECT_EQ(Golden("nightly_run.junit.xml"),
              Written([&](std::ostream& o) { runjournal::WriteJUnit(o, report); }));
    runjournal::OtlpOptions options;
    // The run has 14 spans (the root and 13 items that are not messages), so a limit of 8 makes
    // the golden file cover spans split over lines. Changing the number changes the expected
    // bytes.
    options.spans_per_line = 8;
    EXPECT_EQ(Golden("nightly_run.otlp.jsonl"), Written([&](std::ostream& o) {
                  runjournal::WriteOtlp(o, report, nullptr, options);
              }));
    EXPECT_EQ(Golden("nightly_run.trace.json"),
              Written([&](std::ostream& o) { runjournal::WriteTraceEvents(o, report); }));
}

TEST(ExchangeFormats, JsonRoundTripGivesTheSameReport) {
    const TempDir folder;
    // Fixed seeds make a failure repeatable: the number in the trace is enough to build the same
    // report again. Every fourth seed draws from a larger range of item counts, up to 300 instead
    // of 60.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RunJournal report("Root");
        BuildRandomReport(report, seed);
        const std::string text =
            Written([&](std::ostream& o) { runjournal::WriteJson(o, report); });
        const RunJournal back = FromJson(text);
        // Stops at the first seed that differs, since the comparisons after it would only repeat
        // the same loss.
        ASSERT_EQ(Everything(report), Everything(back));
        // And the same bytes again, so nothing is lost a second time.
        EXPECT_EQ(text, Written([&](std::ostream& o) { runjournal::WriteJson(o, back); }));
        // As rj import does it: into a journal, and loaded from there.
        if (seed % 10 == 0) {
            // Parsed a second time because `back` is const and a journal has to be started on the
            // report. The items are already there when StartJournal is called, so the comparison
            // below holds only if the journal also takes in what was added before it began.
            RunJournal journaled = FromJson(text);
            // The seed in the name gives each of the 20 journals a file of its own in the shared
            // folder.
            const std::string path = folder.File(std::to_string(seed) + ".rjl");
            journaled.StartJournal(path);
            // The journal is stopped before LoadJournal opens the same path, so the file is read
            // after writing has ended.
            journaled.StopJournal();
            ASSERT_EQ(Everything(report), Everything(RunJournal::LoadJournal(path)));
        }
    }
}

TEST(ExchangeFormats, JsonCarriesWhereTheReportCameFrom) {
    RunJournal report("Nightly run");
    BuildTimedNightlyRun(report);
    // The sample has a value other than the default look of a finished run in each field, and a
    // library version ending in the byte 0xff, so this member has to survive the trip without
    // being valid UTF-8.
    const JournalLoadInfo& journal = SampleJournal();
    const std::string text =
        Written([&](std::ostream& o) { runjournal::WriteJson(o, report, &journal); });
    std::istringstream in(text);
    JournalLoadInfo back;
    back.records = 99; // every field is overwritten
    runjournal::ReadJson(in, &back);
    EXPECT_EQ(journal.ended_cleanly, back.ended_cleanly);
    EXPECT_EQ(journal.records, back.records);
    EXPECT_EQ(journal.torn_bytes, back.torn_bytes);
    EXPECT_EQ(journal.damaged_offset, back.damaged_offset);
    EXPECT_EQ(journal.format_version, back.format_version);
    EXPECT_EQ(journal.library_version, back.library_version);
    EXPECT_EQ(journal.start_ns, back.start_ns);
    // A report built in memory says so.
    std::istringstream memory(Written([&](std::ostream& o) { runjournal::WriteJson(o, report); }));
    // `back` is used again on purpose: it still holds 42 records and damaged offset 4096 from the
    // first read. The 0 and -1 expected below must therefore be set by the reader when the
    // document has no journal; leaving the struct untouched would fail.
    runjournal::ReadJson(memory, &back);
    EXPECT_EQ(0u, back.records);
    EXPECT_EQ(-1, back.damaged_offset);
}

TEST(ExchangeFormats, JsonKeepsEveryByteOfADescription) {
    for (const std::string& text : AwkwardTexts()) {
        SCOPED_TRACE(testing::PrintToString(text));
        // The same text is the description of the root here and of item 0 below, because the two
        // stand in different places of the document and both have to come back.
        RunJournal report(text);
        report.AddItem(-1, "", LogItem::MESSAGE, LogItem::INFO, LogItem::NONE).SetDescr(text);
        const std::string written =
            Written([&](std::ostream& o) { runjournal::WriteJson(o, report); });
        // The parser throws on malformed UTF-8 and on raw control characters inside strings, so
        // reaching the next line already shows that the writer replaced or escaped them.
        const json document = json::parse(written); // a strict parser takes it
        const bool valid = runjournal::IsValidUtf8(text.data(), text.size());
        // Valid UTF-8 stands as text; anything else also as its exact bytes.
        EXPECT_EQ(valid, !document["items"][0].contains("description_base64"));
        // For invalid text the readable member can't equal the original, as a JSON string has to
        // be valid UTF-8. That case is covered below, where the reader must return the original
        // bytes: "\xff\xfe\xfd" needs the base64 member, while the empty text and the one with
        // U+FFFE do not.
        if (valid) {
            EXPECT_EQ(text, document["items"][0]["description"].get<std::string>());
        }
        const RunJournal back = FromJson(written);
        EXPECT_EQ(text, back.GetItem(-1).GetDescr());
        EXPECT_EQ(text, back.GetItem(0).GetDescr());
    }
}

TEST(ExchangeFormats, JsonReaderRefusesWhatItCannotRebuild) {
    RunJournal report("Nightly run");
    BuildTimedNightlyRun(report);
    const std::string good = Written([&](std::ostream& o) { runjournal::WriteJson(o, report); });
    // Each case changes one place of an otherwise good document, so a refusal can be put down to
    // that change. Replaced fails the test when the text to replace is absent, which keeps a case
    // from passing unnoticed after the writer's output changes.
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        return Replaced(good, from, to);
    };
    // `error` is a part of the expected message, not all of it. The number 4294967296 is 2^32: cut
    // to 32 bits it would become 0, the very value it replaces, so a reader that narrows before
    // checking the range would accept the document. The cases with index 4 or parent 3 in item 3
    // hold the rule that items stand in index order and that a parent comes before its sub-items.
    const struct {
        std::string input, error;
        std::string endsAt = ""; // where the offset must be: just after this text
    } cases[] = {
        {"", "not JSON"},
        {"[]", "an array where none belongs"},
        {good.substr(0, good.size() / 2), "not JSON"},
        {replaced("\"runjournal-report\"", "\"something-else\""), "\"format\" is not"},
        {replaced("\"format_version\":1", "\"format_version\":2"), "newer than this reader's"},
        {replaced("{\"index\":3,", "{\"index\":4,"), "item 4 stands where item 3 belongs"},
        {replaced("{\"index\":3,\"parent\":2", "{\"index\":3,\"parent\":3"),
         "does not come before it"},
        {replaced("\"type\":\"FILE\",\"type_value\":3", "\"type\":\"MODEL\",\"type_value\":3"),
         "is not that of the value"},
        {replaced("\"item_count\":18", "\"item_count\":17"), "\"item_count\" says 17"},
        {replaced("\"current_item\":-1", "\"current_item\":18"), "names no item"},
        {replaced("\"errors\":0", "\"errors\":1.5"), "not an integer"},
        {replaced("\"errors\":0", "\"errors\":4294967296"), "\"errors\" is not an integer"},
        {replaced(",\"warnings\":0", ",\"colour\":0"), "unknown member \"colour\""},
        {replaced("\"description\":\"Import\"",
                  "\"description\":\"Import\",\"description_base64\":\"!!\""),
         "not base64"},
        {good + "{}", "not JSON"},
        // The exact bytes must be those the text stands for, whichever comes first.
        {replaced("\"description\":\"Import\"",
                  "\"description\":\"Import\",\"description_base64\":\"SW1wb3J4\""),
         "\"description_base64\" holds other bytes than \"description\"", "\"SW1wb3J4\""},
        {replaced("\"description\":\"Import\"",
                  "\"description_base64\":\"SW1wb3J0\",\"description\":\"Imporx\""),
         "\"description_base64\" holds other bytes than \"description\"", "\"Imporx\""},
        {replaced("\"description\":\"Import\"",
                  "\"description\":\"Imp?\",\"description_base64\":\"SW1w/w==\""),
         "\"description_base64\" holds other bytes than \"description\"", "\"SW1w/w==\""},
        {replaced("\"description\":\"Nightly run\"",
                  "\"description\":\"Nightly run\",\"description_base64\":\"TmlnaHRseQ==\""),
         "\"description_base64\" holds other bytes than \"description\"", "\"TmlnaHRseQ==\""},
        {replaced("\"journal\":null", "\"journal\":{\"library_version\":\"1.0\","
                                      "\"library_version_base64\":\"MS4x\"}"),
         "\"library_version_base64\" holds other bytes than \"library_version\"", "\"MS4x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        try {
            // The result is dropped, as a refusal is the only good outcome. An exception of
            // another type is not caught below and fails the test too.
            FromJson(c.input);
            ADD_FAILURE() << "accepted";
        } catch (const runjournal::JsonImportError& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.error)) << e.what();
            // The offset may equal the size, for input that ends too early: for the empty document
            // 0 is the one value allowed.
            EXPECT_LE(e.Offset(), c.input.size());
            if (!c.endsAt.empty()) {
                // Of two members that contradict each other, the one read second has to be blamed.
                // With the base64 first and "Imporx" after it, the offset is just behind the
                // closing quote of "Imporx"; in the opposite order it is behind the base64 text.
                // The search takes the first occurrence, so `endsAt` must not appear earlier in
                // the input.
                EXPECT_EQ(c.input.find(c.endsAt) + c.endsAt.size(), e.Offset());
            }
        }
    }
    // Bytes and text that agree are taken, the bytes as they are.
    const RunJournal agreed =
        FromJson(replaced("\"description\":\"Import\"",
                          "\"description_base64\":\"SW1w/w==\",\"description\":\"Imp\\ufffd\""));
    // The description in the document ends in U+FFFD, which only stands in for a byte that is not
    // UTF-8. The result has to hold the byte 0xff itself and not the three bytes of the
    // replacement character.
    EXPECT_EQ("Imp\xff", agreed.GetItem(0).GetDescr());
}

TEST(ExchangeFormats, JUnitCasesFailuresAndOutput) {
    RunJournal report("Nightly run");
    BuildTimedNightlyRun(report);
    // Added directly below the root, outside any activity, so that the report needs a suite and a
    // case of its own to hold it.
    report.AddItem(-1, "Loose warning", LogItem::MESSAGE, LogItem::WARNING, LogItem::NONE);
    const std::string xml = Written([&](std::ostream& o) { runjournal::WriteJUnit(o, report); });
    // Suites: the report (its own case for the loose warning), Import (its own
    // case for the message below it, two models and a file), Check.
    EXPECT_NE(std::string::npos,
              xml.find("<testsuites name=\"Nightly run\" tests=\"8\" failures=\"1\""));
    // The space after "testsuite" keeps this search from matching the <testsuites> element of the
    // same name. The suites have to add up to the totals above: 1 + 4 + 3 = 8 tests and 0 + 0 + 1
    // = 1 failure.
    EXPECT_NE(std::string::npos,
              xml.find("<testsuite name=\"Nightly run\" tests=\"1\" failures=\"0\""));
    EXPECT_NE(std::string::npos, xml.find("<testsuite name=\"Import\" tests=\"4\" failures=\"0\""));
    EXPECT_NE(std::string::npos, xml.find("<testsuite name=\"Check\" tests=\"3\" failures=\"1\""));
    // The FATAL message below the file inside model Back fails that file's case.
    EXPECT_NE(std::string::npos,
              xml.find("<testcase name=\"batch1 / Back / extra\" classname=\"Check\""));
    // The attribute holds the message's own description, while the body gives the path down to it,
    // which starts at the activity and leaves out the report's name.
    EXPECT_NE(std::string::npos, xml.find("<failure type=\"FATAL\" message=\"Lost\">FATAL: Check / "
                                          "batch1 / Back / extra / Lost\n"));
    // Warnings are put out as text of their case and do not count as failures, which is why Import
    // still has failures="0".
    EXPECT_NE(std::string::npos, xml.find("<system-out>WARNING: Rule not found\n</system-out>"));
    EXPECT_NE(std::string::npos, xml.find("<system-out>WARNING: Loose warning\n</system-out>"));
}

// An item whose own status is FATAL fails its case even with no FATAL
// message below it; a status rolled up from a FATAL message adds nothing.
TEST(ExchangeFormats, JUnitFailsTheCaseOfAnItemWhoseOwnStatusIsFatal) {
    using L = LogItem;
    // Rows give parent index, type, status, saved flag and description; a parent index refers to
    // an earlier row, with -1 for the root. `found` lists parts that must occur, which can't show
    // a failure written twice, so `failureElements` gives the exact number.
    const struct {
        const char* name;
        std::vector<ItemRow> rows;
        int setFatal; // an item given FATAL by SetStatus (-1 the root, -2 none)
        bool refresh;
        const char* totals; // of <testsuites>
        std::vector<std::string> found;
        int failureElements;
    } cases[] = {
        {"a model added as FATAL",
         {{-1, L::ACTIVITY, L::INFO, L::NONE, "Import"}, {0, L::MODEL, L::FATAL, L::NONE, "Back"}},
         -2,
         false,
         "tests=\"1\" failures=\"1\"",
         {"<testcase name=\"Back\" classname=\"Import\" time=\"0.000000000\">\n"
          "      <failure type=\"FATAL\" message=\"Back\">FATAL: Import / Back\n</failure>"},
         1},
        {"a file given FATAL by SetStatus",
         {{-1, L::FILE, L::INFO, L::NONE, "batch1"}},
         0,
         false,
         "tests=\"1\" failures=\"1\"",
         {"message=\"batch1\">FATAL: batch1\n</failure>"},
         1},
        {"a piece inside a model",
         {{-1, L::MODEL, L::INFO, L::NONE, "Back"},
          {0, L::PIECE, L::FATAL, L::NONE, "Sleeve"},
          {0, L::MESSAGE, L::WARNING, L::NONE, "Rule not found"}},
         -2,
         false,
         "tests=\"1\" failures=\"1\"",
         {"message=\"Sleeve\">FATAL: Back / Sleeve\n</failure>",
          "<system-out>WARNING: Rule not found\n</system-out>"},
         1},
        {"an activity without cases",
         {{-1, L::ACTIVITY, L::FATAL, L::NONE, "Import"}},
         -2,
         false,
         "tests=\"1\" failures=\"1\"",
         {"<testsuite name=\"Import\" tests=\"1\" failures=\"1\"",
          "<testcase name=\"Import\" classname=\"Import\""},
         1},
        {"the report given FATAL by SetStatus",
         {},
         -1,
         false,
         "tests=\"1\" failures=\"1\"",
         {"<testcase name=\"Nightly\" classname=\"Nightly\"",
          "message=\"Nightly\">FATAL: Nightly\n</failure>"},
         1},
        {"a status rolled up from a FATAL message",
         {{-1, L::ACTIVITY, L::INFO, L::NONE, "Import"},
          {0, L::FILE, L::INFO, L::NONE, "batch1"},
          {1, L::PIECE, L::INFO, L::NONE, "Sleeve"},
          {2, L::MESSAGE, L::FATAL, L::NONE, "Seam open"}},
         -2,
         true,
         "tests=\"1\" failures=\"1\"",
         {"message=\"Seam open\">FATAL: Import / batch1 / Sleeve / Seam open\n</failure>"},
         1},
        {"a FATAL message beside a FATAL item",
         {{-1, L::MODEL, L::INFO, L::NONE, "Back"},
          {0, L::PIECE, L::FATAL, L::NONE, "Sleeve"},
          {0, L::MESSAGE, L::FATAL, L::NONE, "Seam open"}},
         -2,
         false,
         "tests=\"1\" failures=\"1\"",
         {"message=\"Seam open\">FATAL: Back / Seam open\n</failure>"},
         1},
        {"nothing FATAL",
         {{-1, L::MODEL, L::WARNING, L::NONE, "Back"}},
         -2,
         false,
         "tests=\"1\" failures=\"0\"",
         {"<testcase name=\"Back\" classname=\"Nightly\" time=\"0.000000000\"/>"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunJournal report;
        report.GetItem(-1).SetDescr("Nightly");
        AddRows(report, c.rows);
        // Begin and end are the same for the root and all items, so every duration is zero and the
        // expected texts can spell out time="0.000000000".
        LogItemAccess::SetTimes(report, -1, ItemTimes{kStartNs, kStartNs});
        for (int i = 0; i < report.GetItemCount(); ++i)
            LogItemAccess::SetTimes(report, i, ItemTimes{kStartNs, kStartNs});
        // Done after the rows are in, since the index must exist by now. This is the second way to
        // a FATAL status; the other one is a row added with it.
        if (c.setFatal != -2)
            report.GetItem(c.setFatal).SetStatus(LogItem::FATAL);
        // Carries the status of the message up to its parents. In the one case that asks for it,
        // piece, file and activity had INFO of their own, and the single failure must still be
        // that of the message.
        if (c.refresh)
            report.GetItem(-1).Refresh();
        const std::string xml =
            Written([&](std::ostream& o) { runjournal::WriteJUnit(o, report); });
        EXPECT_NE(std::string::npos,
                  xml.find(std::string("<testsuites name=\"Nightly\" ") + c.totals))
            << xml;
        for (const std::string& part : c.found)
            EXPECT_NE(std::string::npos, xml.find(part)) << part << "\n" << xml;
        // Counts opening tags, stepping on by one character from each match. In the case of a
        // FATAL message beside a FATAL piece two rows are FATAL, yet one element is expected, the
        // message's.
        int failures = 0;
        for (std::size_t at = xml.find("<failure "); at != std::string::npos;
             at = xml.find("<failure ", at + 1))
            ++failures;
        EXPECT_EQ(c.failureElements, failures) << xml;
    }
}

TEST(ExchangeFormats, OtlpSpansEventsAndLogRecords) {
    RunJournal report("Nightly run");
    BuildTimedNightlyRun(report);
    runjournal::OtlpOptions options;
    options.spans_per_line = 5;
    std::istringstream lines(
        Written([&](std::ostream& o) { runjournal::WriteOtlp(o, report, nullptr, options); }));
    // Spans with the same id would overwrite each other here, so the size checked below also shows
    // that all ids differ.
    std::map<std::string, json> spans; // by span id
    std::vector<json> logs;
    std::string line, traceId;
    int traceLines = 0;
    while (std::getline(lines, line)) {
        const json request = json::parse(line);
        // Every line is a complete JSON document of its own, holding either spans or log records.
        if (request.contains("resourceSpans")) {
            ++traceLines;
            for (const json& span : request["resourceSpans"][0]["scopeSpans"][0]["spans"]) {
                // OTLP writes 64-bit integers as strings in JSON. Nanoseconds since the epoch have
                // 19 digits for kStartNs, and any signed 64-bit value that is not negative fits in
                // that.
                EXPECT_LE(span["startTimeUnixNano"].get<std::string>().size(), 19u);
                spans[span["spanId"]] = span;
                traceId = span["traceId"];
            }
        } else {
            for (const json& record : request["resourceLogs"][0]["scopeLogs"][0]["logRecords"])
                logs.push_back(record);
        }
    }
    // The root and the 13 items that are not messages; 5 messages.
    EXPECT_EQ(14u, spans.size());
    // At most 5 spans a line makes 14 spans come out as 5 + 5 + 4.
    EXPECT_EQ(3, traceLines);
    ASSERT_EQ(5u, logs.size());
    EXPECT_EQ(32u, traceId.size());
    int events = 0;
    for (const auto& entry : spans) {
        const json& span = entry.second;
        EXPECT_EQ(traceId, span["traceId"]);
        // A span without a parent, such as the root's, leaves the member out; where it is present
        // it must name a span of this same output.
        if (span.contains("parentSpanId")) {
            EXPECT_EQ(1u, spans.count(span["parentSpanId"])) << span.dump();
        }
        // Each message is written twice, as an event inside a span and as a log record, so both
        // counts have to reach 5.
        events += span.contains("events") ? static_cast<int>(span["events"].size()) : 0;
    }
    EXPECT_EQ(5, events);
    std::map<std::string, int> severities;
    for (const json& record : logs) {
        // Several records share a severity and overwrite one another, leaving one entry for each
        // text. Comparing the whole map below also rules out any further severity.
        severities[record["severityText"]] = record["severityNumber"];
        EXPECT_EQ(1u, spans.count(record["spanId"]));
    }
    EXPECT_EQ((std::map<std::string, int>{{"INFO", 9}, {"WARNING", 13}, {"FATAL", 17}}),
              severities);
    // Ids come from the run: the same report gives the same ids, another start other ones.
    const std::string again =
        Written([&](std::ostream& o) { runjournal::WriteOtlp(o, report, nullptr, options); });
    // str() returns the entire buffer even though getline has read to its end, so this compares
    // the complete first output.
    EXPECT_EQ(lines.str(), again);
    RunJournal later("Nightly run");
    BuildNightlyRun(later);
    // One nanosecond is enough of a change: the trace id of the first run must not occur anywhere
    // in the output of this one.
    SetNestedTimes(later, kStartNs + 1);
    const std::string other =
        Written([&](std::ostream& o) { runjournal::WriteOtlp(o, later, nullptr, options); });
    EXPECT_EQ(std::string::npos, other.find(traceId));
}

TEST(ExchangeFormats, TraceEventsNestByTime) {
    RunJournal report("Nightly run");
    BuildTimedNightlyRun(report);
    const json trace =
        json::parse(Written([&](std::ostream& o) { runjournal::WriteTraceEvents(o, report); }));
    const json& events = trace["traceEvents"];
    // One event for each of the 18 items and one for the root. This has to be an ASSERT, as the
    // loop below indexes the array without checking.
    ASSERT_EQ(19u, events.size());
    // Every complete event lies within the one of its parent item.
    for (int i = 0; i < report.GetItemCount(); ++i) {
        // Event 0 is the root, so item i is event i + 1, and a parent index of -1 leads to event 0
        // by the same sum.
        const json& event = events[static_cast<std::size_t>(i + 1)];
        const int parent = LogItemAccess::ParentIdx(report.GetItem(i));
        const json& outer = events[static_cast<std::size_t>(parent + 1)];
        EXPECT_EQ(i, event["args"]["index"]);
        EXPECT_EQ(report.GetItem(i).GetType() == LogItem::MESSAGE ? "i" : "X", event["ph"]);
        EXPECT_GE(event["ts"].get<double>(), outer["ts"].get<double>());
        // Messages are instant events without a duration, hence the default of 0.
        const double end = event["ts"].get<double>() + event.value("dur", 0.0);
        // The root has no end of its own (-1), yet its "dur" is read here, so the writer has to
        // give an open item a duration that covers what lies below it. The small margin allows for
        // rounding when the two doubles are added.
        EXPECT_LE(end, outer["ts"].get<double>() + outer["dur"].get<double>() + 1e-9)
            << event.dump();
    }
}

// Times read from a journal or a JSON document may be any 64-bit values:
// every span and sum of spans the writers and the difference compute is held
// at the ends of the range instead of overflowing.
TEST(ExchangeFormats, TimesAtTheEndsOfTheRangeGiveNumbers) {
    // The values are chosen so that plain subtraction overflows: from INT64_MIN to 0 is 2^63, one
    // more than INT64_MAX. The message at INT64_MAX lies further still from the root's begin.
    const auto job = [](std::int64_t end) {
        RunJournal report("R");
        report.AddItem(-1, "a", LogItem::FILE, LogItem::INFO, LogItem::NONE);
        report.AddItem(0, "m", LogItem::MESSAGE, LogItem::WARNING, LogItem::NONE);
        LogItemAccess::SetTimes(report, -1, {INT64_MIN, -1});
        LogItemAccess::SetTimes(report, 0, {0, end});
        LogItemAccess::SetTimes(report, 1, {INT64_MAX, INT64_MAX});
        return report;
    };
    // The file takes 1 ns in the first run and INT64_MAX ns in the second, the largest growth that
    // two spans can show without starting from zero.
    const RunJournal base = job(1), now = job(INT64_MAX);
    std::ostringstream trace, junit, otlp;
    runjournal::WriteTraceEvents(trace, now);
    runjournal::WriteJUnit(junit, now);
    runjournal::WriteOtlp(otlp, now, nullptr);
    // INT64_MAX nanoseconds as microseconds with three decimals. All 19 digits have to be there,
    // which a double could not hold. The JUnit and OTLP outputs are not looked at; those writers
    // just have to get through these times.
    EXPECT_NE(trace.str().find("\"ts\":9223372036854775.807"), std::string::npos) << trace.str();

    runjournal::DiffOptions options;
    options.slower_percent = 10;
    std::ostringstream diff;
    runjournal::WriteDiffText(diff, runjournal::DiffRuns(base, now, options), false, false);
    // The growth in percent is (INT64_MAX - 1) * 100 / 1, which does not fit in 64 bits, so the
    // text must show the end of the range.
    EXPECT_NE(diff.str().find("(+9223372036854775807%)"), std::string::npos) << diff.str();
}
