// The exchange formats and the difference of two runs through the C
// interface: the same bytes as the C++ writers, the JSON form read back,
// status codes for what cannot be done.
#include "CApiFixtures.h"
#include "JournalCheck.h"
#include "TempDir.h"
#include "formats/Exports.h"
#include "formats/FormatFixtures.h"

#include <fstream>
#include <sstream>
#include <tuple>

namespace {

// Checks the C interface against the C++ library by running the same data through both and
// comparing the results. ThroughJson carries a RunJournal over to an rj_report by way of a file,
// and the tests then compare written bytes, records or differences. ExpectLinkedAsWhole checks
// that the two ways of reading a difference agree. Files must be closed before they are read back,
// because buffered output may not have reached them yet.
struct DiffDeleter {
    void operator()(rj_diff* diff) const { rj_diff_release(diff); }
};
using DiffPtr = std::unique_ptr<rj_diff, DiffDeleter>;

// Binary mode keeps line ends as written, so the comparison is byte for byte. A file that cannot
// be opened gives an empty string, which then shows as a mismatch in the caller.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A report written as JSON by the C++ writer and read back through C.
ReportPtr ThroughJson(const TempDir& dir, const std::string& name, const RunJournal& report) {
    const std::string path = dir.File(name + ".json");
    {
        // The inner block closes the stream, and so flushes it, before the C call opens the same
        // path. Opening also truncates, so a name can be used again, as the loop over the paired
        // runs does with base and now.
        std::ofstream out(path, std::ios::binary);
        runjournal::WriteJson(out, report);
    }
    rj_report* read = nullptr;
    EXPECT_EQ(RJ_OK, rj_report_read_json(path.c_str(), nullptr, &read));
    return ReportPtr(read);
}

// Difference `index` through rj_diff_get_linked is `whole` (from rj_diff_get)
// without its path text, and its node's chain of parents is `path`.
void ExpectLinkedAsWhole(const rj_diff* diff, size_t index, const rj_difference& whole,
                         const runjournal::DiffPath& path) {
    // A failed ASSERT in here leaves this helper only; the calling test goes on with its next
    // check.
    rj_difference linked;
    size_t node = 0;
    ASSERT_EQ(RJ_OK, rj_diff_get_linked(diff, index, &linked, &node));
    EXPECT_EQ(nullptr, linked.path);
    // The messages are wrapped in std::string so that their characters are compared; as plain
    // pointers they would be compared by address.
    EXPECT_EQ(std::make_tuple(whole.kind, whole.regression, std::string(whole.message), whole.count,
                              whole.base_status, whole.new_status, whole.base_ns, whole.new_ns),
              std::make_tuple(linked.kind, linked.regression, std::string(linked.message),
                              linked.count, linked.base_status, linked.new_status, linked.base_ns,
                              linked.new_ns));
    char* text = nullptr;
    size_t length = 0;
    ASSERT_EQ(RJ_OK, rj_diff_node_path_text(diff, node, &text, &length));
    // The returned length leaves out the terminator, which the next check finds at text[length].
    // The text belongs to the caller, and rj_text_free gives it back after the last use.
    EXPECT_EQ(std::string(whole.path), std::string(text, length));
    EXPECT_EQ('\0', text[length]);
    rj_text_free(text);
    // From the object up to the top, each step one less deep.
    for (size_t steps = path.size(); steps > 0; --steps) {
        ASSERT_NE(RJ_DIFF_REPORT_NODE, node);
        size_t parent = 0, depth = 0, descrLength = 0;
        std::int32_t type = -1;
        const char* descr = nullptr;
        ASSERT_EQ(RJ_OK, rj_diff_node(diff, node, &parent, &depth, &type, &descr, &descrLength));
        EXPECT_EQ(steps, depth);
        EXPECT_EQ(path[steps - 1].type, type);
        EXPECT_EQ(path[steps - 1].descr, std::string(descr, descrLength));
        // Asking for the type without the description is refused, even at a good node.
        EXPECT_EQ(RJ_BAD_ARGUMENT,
                  rj_diff_node(diff, node, nullptr, nullptr, &type, nullptr, nullptr));
        node = parent;
    }
    EXPECT_EQ(RJ_DIFF_REPORT_NODE, node);
}

} // namespace

TEST(CApiFormats, EachFormatAsTheLibraryWritesIt) {
    TempDir dir;
    RunJournal source("Nightly run");
    BuildTimedNightlyRun(source);
    // The report goes through JSON here because CopyThroughC passes on just the parent,
    // description, type, status and saved mark of an item, so any times would be lost.
    const ReportPtr report = ThroughJson(dir, "source", source);
    // The C and C++ journal structures must describe the same load, or the expected bytes will
    // differ. The braces would leave damaged_offset at 0, so it is set by hand, while the C++
    // structure keeps its own default.
    rj_journal_load_info journal{};
    journal.records = 7;
    journal.damaged_offset = -1;
    journal.ended_cleanly = 1;
    journal.format_version = 1;
    std::strcpy(journal.library_version, "1.0.0.0");
    JournalLoadInfo cxxJournal;
    cxxJournal.records = 7;
    cxxJournal.ended_cleanly = true;
    cxxJournal.format_version = 1;
    cxxJournal.library_version = "1.0.0.0";
    // Each expected text comes from a lambda that is called on the spot. The JUnit and trace
    // writers take no journal, yet the loop passes one to the C calls for all four formats, so for
    // those two it must leave the output unchanged.
    const struct {
        std::int32_t format;
        std::string expected;
    } cases[] = {
        {RJ_FORMAT_JSON,
         [&] {
             std::ostringstream o;
             runjournal::WriteJson(o, source, &cxxJournal);
             return o.str();
         }()},
        {RJ_FORMAT_JUNIT,
         [&] {
             std::ostringstream o;
             runjournal::WriteJUnit(o, source);
             return o.str();
         }()},
        {RJ_FORMAT_OTLP,
         [&] {
             std::ostringstream o;
             runjournal::WriteOtlp(o, source, &cxxJournal);
             return o.str();
         }()},
        {RJ_FORMAT_TRACE,
         [&] {
             std::ostringstream o;
             runjournal::WriteTraceEvents(o, source);
             return o.str();
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // The format number is part of the file name. Reading out0 back further down therefore
        // depends on RJ_FORMAT_JSON being 0.
        const std::string path = dir.File("out" + std::to_string(c.format));
        ASSERT_EQ(RJ_OK, rj_report_write_path(report.get(), c.format, &journal, path.c_str()));
        EXPECT_EQ(c.expected, FileText(path));
        const std::string streamed = dir.File("stream" + std::to_string(c.format));
        FILE* file = std::fopen(streamed.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        // EXPECT lets the test go on to fclose after a failure. The stream stays the caller's to
        // close, and closing it flushes the bytes that FileText reads next.
        EXPECT_EQ(RJ_OK, rj_report_write(report.get(), c.format, &journal, file));
        std::fclose(file);
        EXPECT_EQ(c.expected, FileText(streamed));
    }
    // The JSON form back, with its journal fields.
    rj_journal_load_info back;
    // The fill pattern makes sure that a 0 in reserved was written by the call and was not there
    // by chance.
    std::memset(&back, 0xab, sizeof back);
    rj_report* read = nullptr;
    ASSERT_EQ(RJ_OK, rj_report_read_json(dir.File("out0").c_str(), &back, &read));
    ReportPtr owned(read);
    EXPECT_EQ(7u, back.records);
    EXPECT_EQ(1, back.ended_cleanly);
    EXPECT_EQ(0, back.reserved);
    EXPECT_STREQ("1.0.0.0", back.library_version);
    ASSERT_EQ(CountOf(report.get()), CountOf(read));
    // Whole records are compared as raw bytes, so whatever follows the end of a description in its
    // buffer has to match too.
    for (std::int32_t i = RJ_ROOT_INDEX; i < CountOf(read); ++i)
        EXPECT_EQ(RecordBytes(RecordOf(report.get(), i)), RecordBytes(RecordOf(read, i))) << i;
}

TEST(CApiFormats, WhatCannotBeDone) {
    TempDir dir;
    const ReportPtr report = NightlyRunThroughC();
    rj_report* read = nullptr;
    // 4 and -1 lie just outside the format numbers. The stream is a good one, so the format alone
    // is at fault.
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_report_write(report.get(), 4, nullptr, stdout));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_report_write(report.get(), -1, nullptr, stdout));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_report_write(nullptr, RJ_FORMAT_JSON, nullptr, stdout));
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_report_write(report.get(), RJ_FORMAT_JSON, nullptr, nullptr));
    EXPECT_EQ(RJ_IO_ERROR, rj_report_write_path(report.get(), RJ_FORMAT_JSON, nullptr,
                                                dir.File("no/such/folder").c_str()));
    EXPECT_EQ(RJ_IO_ERROR, rj_report_read_json(dir.File("missing.json").c_str(), nullptr, &read));
    { std::ofstream(dir.File("bad.json")) << "{\"format\":\"runjournal-report\",\"items\":[1]}"; }
    // This file opens and is well-formed JSON, but its one item is a number instead of an object.
    // The status therefore differs from that of the missing file above.
    EXPECT_EQ(RJ_BAD_DOCUMENT, rj_report_read_json(dir.File("bad.json").c_str(), nullptr, &read));
    EXPECT_EQ(nullptr, read);
    EXPECT_STREQ("the document is not a report in JSON form", rj_status_string(RJ_BAD_DOCUMENT));
    // A stream that cannot be written.
    FILE* readOnly = std::fopen(dir.File("bad.json").c_str(), "rb");
    ASSERT_NE(nullptr, readOnly);
    EXPECT_EQ(RJ_IO_ERROR, rj_report_write(report.get(), RJ_FORMAT_JUNIT, nullptr, readOnly));
    std::fclose(readOnly);
}

TEST(CApiFormats, DifferenceOfPairedRuns) {
    TempDir dir;
    rj_diff_options options{50, 1000000};
    for (const PairedRuns& pair : PairedRunsTable()) {
        SCOPED_TRACE(pair.name);
        RunJournal base, now;
        pair.base(base);
        pair.now(now);
        const ReportPtr cBase = ThroughJson(dir, "base", base), cNow = ThroughJson(dir, "now", now);
        rj_diff* made = nullptr;
        ASSERT_EQ(RJ_OK, rj_diff_reports(cBase.get(), cNow.get(), &options, &made));
        DiffPtr diff(made);
        // The C++ comparison gets the same two numbers as the options above. Changing one place
        // alone would make the results drift apart.
        const auto expected = runjournal::DiffRuns(base, now, {50, 1000000});
        size_t count = 0, regressions = 0;
        ASSERT_EQ(RJ_OK, rj_diff_count(diff.get(), &count, &regressions));
        ASSERT_EQ(expected.size(), count);
        EXPECT_EQ(pair.regression, regressions > 0);
        for (size_t i = 0; i < count; ++i) {
            rj_difference d;
            ASSERT_EQ(RJ_OK, rj_diff_get(diff.get(), i, &d));
            // The kind is compared by number, so the C constants and the C++ enumeration must keep
            // the same values in step.
            EXPECT_EQ(static_cast<std::int32_t>(expected[i].kind), d.kind);
            EXPECT_EQ(expected[i].regression ? 1 : 0, d.regression);
            EXPECT_EQ(runjournal::PathText(expected[i].path), d.path);
            EXPECT_EQ(expected[i].message, d.message);
            EXPECT_EQ(expected[i].base_ns, d.base_ns);
            // The path step by step, as the C++ difference holds it.
            size_t steps = 0;
            // With null for type and description, the call just reports how many steps the path
            // has. The loop below then asks for them one at a time and passes null for the count.
            ASSERT_EQ(RJ_OK,
                      rj_diff_path_step(diff.get(), i, 0, &steps, nullptr, nullptr, nullptr));
            ASSERT_EQ(expected[i].path.size(), steps);
            for (size_t step = 0; step < steps; ++step) {
                std::int32_t type = -1;
                const char* descr = nullptr;
                size_t length = 0;
                ASSERT_EQ(RJ_OK,
                          rj_diff_path_step(diff.get(), i, step, nullptr, &type, &descr, &length));
                EXPECT_EQ(expected[i].path[step].type, type);
                EXPECT_EQ(expected[i].path[step].descr, std::string(descr, length));
            }
            std::int32_t type;
            const char* descr;
            // A path of n steps has the indices 0 to n - 1, so the count itself is out of range.
            // The call after it uses a good index but asks for the type without the description,
            // which is a bad argument.
            EXPECT_EQ(RJ_BAD_INDEX,
                      rj_diff_path_step(diff.get(), i, steps, nullptr, &type, &descr, nullptr));
            EXPECT_EQ(RJ_BAD_ARGUMENT,
                      rj_diff_path_step(diff.get(), i, 0, nullptr, &type, nullptr, nullptr));
            ExpectLinkedAsWhole(diff.get(), i, d, expected[i].path);
        }
        size_t steps;
        EXPECT_EQ(RJ_BAD_INDEX,
                  rj_diff_path_step(diff.get(), count, 0, &steps, nullptr, nullptr, nullptr));
        rj_difference unused;
        EXPECT_EQ(RJ_BAD_INDEX, rj_diff_get(diff.get(), count, &unused));
        size_t node = 0, length = 0;
        EXPECT_EQ(RJ_BAD_INDEX, rj_diff_get_linked(diff.get(), count, &unused, &node));
        // The null node pointer has to be noticed before the index: for a pair without
        // differences, index 0 would be out of range as well.
        EXPECT_EQ(RJ_BAD_ARGUMENT, rj_diff_get_linked(diff.get(), 0, &unused, nullptr));
        // The report node ends a chain of parents and cannot be looked up itself, so code that
        // walks upwards must stop on reaching it.
        EXPECT_EQ(RJ_BAD_INDEX, rj_diff_node(diff.get(), RJ_DIFF_REPORT_NODE, &node, nullptr,
                                             nullptr, nullptr, nullptr));
        char* text = nullptr;
        EXPECT_EQ(RJ_BAD_ARGUMENT, rj_diff_node_path_text(diff.get(), 0, &text, nullptr));
        EXPECT_EQ(RJ_BAD_ARGUMENT, rj_diff_node_path_text(nullptr, 0, &text, &length));
        const std::string path = dir.File("diff.json");
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_EQ(RJ_OK, rj_diff_write(diff.get(), 1, 0, 0, file));
        std::fclose(file);
        std::ostringstream json;
        // The expected text is written from the C++ differences, so this also checks that the C
        // side holds the same list in the same order.
        runjournal::WriteDiffJson(json, expected, false);
        EXPECT_EQ(json.str(), FileText(path));
    }
    rj_diff* none = nullptr;
    EXPECT_EQ(RJ_BAD_ARGUMENT, rj_diff_reports(nullptr, nullptr, nullptr, &none));
    EXPECT_EQ(RJ_OK, rj_diff_release(nullptr));
}
