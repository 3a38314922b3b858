// Reports for the exchange-format and difference tests, with times set
// exactly so that outputs can be compared byte for byte.
#pragma once

#include "diff/RunDiff.h"
#include "report/detail/LogItemAccess.h"
#include "support/RandomReport.h"
#include "views/OMFixtures.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// 2026-12-18 00:00:00 UTC in nanoseconds since the Unix epoch.
constexpr std::int64_t kStartNs = 1797552000000000000LL;

// Item i begins (i + 1) ms after the root and ends `lengths` ms later: for
// an item that is not a message, 10 ms per sub-item below it, so that
// parents contain their sub-items; messages begin and end at once.
inline void SetNestedTimes(RunJournal& report, std::int64_t start = kStartNs) {
    const int count = report.GetItemCount();
    LogItemAccess::SetTimes(report, -1, ItemTimes{start, -1});
    std::vector<std::int64_t> end(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        end[static_cast<std::size_t>(i)] = start + (i + 1) * 1000000LL;
    // Each item's end covers its sub-items' ends (parents have smaller indices).
    for (int i = count - 1; i >= 0; --i) {
        const LogItem& item = report.GetItem(i);
        const int parent = LogItemAccess::ParentIdx(item);
        if (item.GetType() != LogItem::MESSAGE)
            end[static_cast<std::size_t>(i)] += 500000;
        if (parent >= 0)
            end[static_cast<std::size_t>(parent)] = std::max(
                end[static_cast<std::size_t>(parent)], end[static_cast<std::size_t>(i)] + 1000);
    }
    for (int i = 0; i < count; ++i) {
        const std::int64_t begin = start + (i + 1) * 1000000LL;
        const bool message = report.GetItem(i).GetType() == LogItem::MESSAGE;
        LogItemAccess::SetTimes(
            report, i, ItemTimes{begin, message ? begin : end[static_cast<std::size_t>(i)]});
    }
}

// What LoadJournal might say of a journal cut short, with a library
// version that is not UTF-8 for good measure.
inline const JournalLoadInfo& SampleJournal() {
    static const JournalLoadInfo info = [] {
        JournalLoadInfo i;
        i.ended_cleanly = false;
        i.records = 42;
        i.torn_bytes = 17;
        i.damaged_offset = 4096;
        i.format_version = 1;
        i.library_version = "1.0.0.0-\xff";
        i.start_ns = kStartNs - 5;
        return i;
    }();
    return info;
}

// The "Nightly run" report with exact times; its last activity is left open.
inline void BuildTimedNightlyRun(RunJournal& report) {
    BuildNightlyRun(report);
    SetNestedTimes(report);
    LogItemAccess::SetTimes(report, 12, ItemTimes{report.GetItemTimes(12).begin_ns, -1});
}

// Descriptions that are bytes of every kind: invalid UTF-8, control bytes,
// markup characters, quotes, NULs, text in several scripts.
inline const std::vector<std::string>& AwkwardTexts() {
    static const std::vector<std::string> texts = {
        "plain",
        "",
        "quote \" backslash \\ slash /",
        "<tag attr='x'>&amp;</tag>",
        "tab\there\nnew line\rreturn",
        std::string("nul\0inside", 10),
        "\x01\x02\x1f\x7f controls",
        "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
        "cut \xe6\x97",                   // a cut-off sequence
        "lone \x80 continuation",         // a stray continuation byte
        "overlong \xc0\xaf slash",        // an overlong form
        "surrogate \xed\xa0\x80 half",    // an encoded surrogate
        "beyond \xf4\x90\x80\x80 range",  // above U+10FFFF
        "latin-1 \xe9t\xe9",              // not UTF-8 at all
        "non-character \xef\xbf\xbe end", // U+FFFE: UTF-8, but no XML character
        "\xff\xfe\xfd",
    };
    return texts;
}

// A random report with awkward descriptions and times, a random cursor.
inline void BuildRandomReport(RunJournal& report, unsigned seed) {
    RandomReport random(seed);
    random.Fill(report, 1 + random.Below(seed % 4 == 0 ? 300 : 60));
    const std::vector<std::string>& texts = AwkwardTexts();
    for (int i = -1; i < report.GetItemCount(); ++i)
        if (random.OneIn(4))
            report.GetItem(i).SetDescr(
                texts[static_cast<std::size_t>(random.Below(static_cast<int>(texts.size())))]);
    if (random.OneIn(2))
        report.GetItem(-1).Refresh();
    // Times of any kind: open ends, equal times, times before the epoch.
    for (int i = -1; i < report.GetItemCount(); ++i) {
        const std::int64_t begin =
            kStartNs + random.Below(1000000) * 1000LL - (random.OneIn(20) ? kStartNs * 2 : 0);
        const std::int64_t end = random.OneIn(5) ? -1 : begin + random.Below(5000000);
        LogItemAccess::SetTimes(report, i, ItemTimes{begin, end});
    }
}

// One row of the table of paired runs: two reports and what the difference
// of the two must say.
struct PairedRuns {
    const char* name;
    std::function<void(RunJournal&)> base, now;
    std::vector<runjournal::DifferenceKind> kinds; // in the difference's order
    bool regression;
};

// Items by parent index. The first item takes 100 ms, every other item
// 1 ms and messages no time, so that stretching one item by `factor` (the
// item `slow`) changes no other item's duration.
inline void BuildRun(RunJournal& report, const std::vector<ItemRow>& rows, int slow = -2,
                     int factor = 1) {
    report.GetItem(-1).SetDescr("Nightly");
    AddRows(report, rows);
    const std::int64_t ms = 1000000;
    LogItemAccess::SetTimes(report, -1, ItemTimes{kStartNs, -1});
    for (int i = 0; i < report.GetItemCount(); ++i) {
        const bool message = report.GetItem(i).GetType() == LogItem::MESSAGE;
        const std::int64_t length = (i == 0    ? 100 * ms
                                     : message ? 0
                                               : ms) *
                                    (i == slow ? factor : 1);
        const std::int64_t begin = kStartNs + (i == 0 ? 0 : ms);
        LogItemAccess::SetTimes(report, i, ItemTimes{begin, begin + length});
    }
}

inline const std::vector<PairedRuns>& PairedRunsTable() {
    using L = LogItem;
    using K = runjournal::DifferenceKind;
    static const std::vector<ItemRow> base = {
        {-1, L::ACTIVITY, L::INFO, L::NONE, "Import"},
        {0, L::FILE, L::INFO, L::NONE, "batch1"},
        {1, L::MODEL, L::INFO, L::NONE, "Front"},
        {2, L::MESSAGE, L::WARNING, L::NONE, "Rule not found"},
        {1, L::MODEL, L::INFO, L::NONE, "Back"},
    };
    const auto with = [](std::vector<ItemRow> rows, ItemRow extra) {
        rows.push_back(extra);
        return rows;
    };
    static const std::vector<PairedRuns> table = {
        {"same run",
         [](RunJournal& r) { BuildRun(r, base); },
         [](RunJournal& r) { BuildRun(r, base); },
         {},
         false},
        {"new fatal",
         [](RunJournal& r) { BuildRun(r, base); },
         [with](RunJournal& r) {
             BuildRun(r, with(base, {4, L::MESSAGE, L::FATAL, L::NONE, "Seam open"}));
         },
         {K::NewFatal},
         true},
        {"resolved warning",
         [](RunJournal& r) { BuildRun(r, base); },
         [](RunJournal& r) {
             std::vector<ItemRow> rows = base;
             rows[3] = {2, L::MESSAGE, L::INFO, L::NONE, "Rule found"};
             BuildRun(r, rows);
         },
         {K::ResolvedWarning},
         false},
        {"renamed object",
         [](RunJournal& r) { BuildRun(r, base); },
         [](RunJournal& r) {
             std::vector<ItemRow> rows = base;
             rows[4].descr = "Rear";
             BuildRun(r, rows);
         },
         {K::ObjectRemoved, K::ObjectAdded},
         false},
        {"reordered objects",
         [](RunJournal& r) { BuildRun(r, base); },
         [](RunJournal& r) {
             BuildRun(r, {
                             {-1, L::ACTIVITY, L::INFO, L::NONE, "Import"},
                             {0, L::FILE, L::INFO, L::NONE, "batch1"},
                             {1, L::MODEL, L::INFO, L::NONE, "Back"},
                             {1, L::MODEL, L::INFO, L::NONE, "Front"},
                             {3, L::MESSAGE, L::WARNING, L::NONE, "Rule not found"},
                         });
         },
         {},
         false},
        {"case-only differences",
         [](RunJournal& r) { BuildRun(r, base); },
         [](RunJournal& r) {
             BuildRun(r, {
                             {-1, L::ACTIVITY, L::INFO, L::NONE, "IMPORT"},
                             {0, L::FILE, L::INFO, L::NONE, "Batch1"},
                             {1, L::MODEL, L::INFO, L::NONE, "front"},
                             {2, L::MESSAGE, L::WARNING, L::NONE, "RULE NOT FOUND"},
                             {1, L::MODEL, L::INFO, L::NONE, "BACK"},
                         });
         },
         {},
         false},
        {"added object",
         [](RunJournal& r) { BuildRun(r, base); },
         [with](RunJournal& r) {
             BuildRun(r, with(base, {1, L::MODEL, L::INFO, L::NONE, "Collar"}));
         },
         {K::ObjectAdded},
         false},
        {"removed object",
         [with](RunJournal& r) {
             BuildRun(r, with(base, {1, L::MODEL, L::INFO, L::NONE, "Collar"}));
         },
         [](RunJournal& r) { BuildRun(r, base); },
         {K::ObjectRemoved},
         false},
        {"worse status",
         [](RunJournal& r) { BuildRun(r, base); },
         [](RunJournal& r) {
             std::vector<ItemRow> rows = base;
             rows[4].status = L::FATAL;
             BuildRun(r, rows);
         },
         {K::StatusChanged},
         true},
        {"slower item",
         [](RunJournal& r) { BuildRun(r, base); },
         [](RunJournal& r) { BuildRun(r, base, 4, 3); },
         {K::Slower},
         true},
        {"faster item",
         [](RunJournal& r) { BuildRun(r, base, 4, 3); },
         [](RunJournal& r) { BuildRun(r, base); },
         {K::Faster},
         false},
        // Two objects whose names differ only in bytes that are not UTF-8.
        {"bytes that are not UTF-8",
         [with](RunJournal& r) {
             BuildRun(r, with(base, {1, L::MODEL, L::INFO, L::NONE, "Sleeve \xff"}));
         },
         [with](RunJournal& r) {
             BuildRun(r, with(with(base, {1, L::MODEL, L::INFO, L::NONE, "Sleeve \xfe"}),
                              {5, L::MESSAGE, L::FATAL, L::NONE, "Seam \xff open"}));
         },
         {K::ObjectAdded, K::NewFatal, K::ObjectRemoved},
         true},
    };
    return table;
}
