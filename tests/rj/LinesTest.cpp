// The pieces the rj command builds its output from: the tree order, the text
// form line of one item, and the JSON strings the viewer embeds.
#include "tools/rj/Lines.h"
#include "tools/rj/TreeOrder.h"
#include "tools/rj/ViewerData.h"

#include "report/RunJournal.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> TextFormLines(const RunJournal& report) {
    CString text;
    report.GetItem(-1).GetTextForm(text, LogItem::INFO, 0);
    std::vector<std::string> lines;
    std::istringstream in(
        std::string(text.GetString(), static_cast<std::size_t>(text.GetLength())));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The tree order's rows rendered line by line: the text form, if both are right.
std::vector<std::string> TreeOrderLines(const RunJournal& report) {
    std::vector<std::string> lines;
    for (const TreeRow& row : TreeOrder(report))
        lines.push_back(TextFormLine(report.GetItem(row.idx), row.depth));
    return lines;
}

TEST(TextFormLine, EveryTypeStatusAndSavedStateAsTheTextFormPrintsThem) {
    RunJournal report("Root of all");
    const std::int32_t values[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 99};
    for (const std::int32_t type : values) {
        for (const std::int32_t status : {0, 1, 2, 7}) {
            LogItem& item =
                report.AddItem(-1, "d", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
            item.SetType(static_cast<LogItem::Type>(type));
            item.SetStatus(static_cast<LogItem::Status>(status));
            item.SetSaved(static_cast<LogItem::Saved>((type + 2) % 4));
        }
    }
    report.AddItem(-1, "", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    report.AddItem(-1, std::string("cut\0here", 8), LogItem::FILE, LogItem::INFO, LogItem::SAVED);
    report.GetItem(-1).SetSaved(LogItem::NOT_SAVED);
    EXPECT_EQ(TreeOrderLines(report), TextFormLines(report));
}

TEST(TreeOrder, SubItemsByIndexWhateverTheOrderOfAdding) {
    RunJournal report("Night batch");
    report.AddItem(-1, "Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);   // 0
    report.AddItem(0, "shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::SAVED);    // 1
    report.AddItem(-1, "Blouse", LogItem::MODEL, LogItem::INFO, LogItem::NOT_SAVED); // 2
    report.AddItem(1, "Seam", LogItem::MESSAGE, LogItem::WARNING, LogItem::NONE);    // 3
    report.AddItem(0, "2 read", LogItem::MESSAGE, LogItem::INFO, LogItem::NONE);     // 4
    report.AddItem(2, "NT-3", LogItem::NOTCH_TABLE, LogItem::INFO, LogItem::NONE);   // 5
    report.AddItem(1, "later", LogItem::MESSAGE, LogItem::INFO, LogItem::NONE);      // 6
    const std::vector<TreeRow> rows = TreeOrder(report);
    std::vector<std::pair<int, int>> got;
    for (const TreeRow& row : rows)
        got.emplace_back(row.idx, row.depth);
    const std::vector<std::pair<int, int>> expected{{-1, 0}, {0, 1}, {1, 2}, {3, 3},
                                                    {6, 3},  {4, 2}, {2, 1}, {5, 2}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(TreeOrderLines(report), TextFormLines(report));
}

TEST(TreeOrder, AChainAMillionLevelsDeepNeedsNoCallStack) {
    RunJournal report("deep");
    const int levels = RJ_TEST_CHAIN_DEPTH; // fewer under the sanitizers
    for (int i = 0; i < levels; ++i)
        report.AddItem(i - 1, "x", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    const std::vector<TreeRow> rows = TreeOrder(report);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(levels) + 1);
    EXPECT_EQ(rows.back().idx, levels - 1);
    EXPECT_EQ(rows.back().depth, levels);
}

TEST(ViewerJson, TextStaysTextInsideAScriptElement) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {"two\nlines\ttab\x01", "\"two\\nlines\\u0009tab\\u0001\""},
        {"</script><!--", "\"\\u003c/script\\u003e\\u003c!--\""},
        {"a & b", "\"a \\u0026 b\""},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""}, // UTF-8 kept
        {"caf\xe9", "\"caf\\u00e9\""},                                        // Latin-1
        {"\xc0\x80", "\"\\u00c0\\u0080\""},                                   // overlong
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},                        // a surrogate
        {"\xe2\x82", "\"\\u00e2\\u0082\""},                                   // cut short
        {"\xe2\x80\xa8|\xe2\x80\xa9", "\"\\u2028|\\u2029\""},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendJsonString(out, c.text.data(), c.text.size());
        EXPECT_EQ(out, c.json) << c.text;
        EXPECT_EQ(out.find('<'), std::string::npos);
    }
}

TEST(FormatDuration, UnitsFollowTheSize) {
    const struct {
        std::int64_t ns;
        const char* text;
    } cases[] = {{0, "0 ns"},
                 {999, "999 ns"},
                 {1500, "1.5 \xc2\xb5s"},
                 {2345678, "2.35 ms"},
                 {1500000000, "1.5 s"},
                 {125000000000, "2 min 5 s"},
                 {3720000000000, "1 h 2 min"},
                 {-2000, "-2 \xc2\xb5s"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatDuration(c.ns), c.text) << c.ns;
}

} // namespace
