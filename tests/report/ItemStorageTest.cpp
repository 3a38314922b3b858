// What an item derives from the block it lives in, and what is kept beside
// it when it does not fit: its times against its group's base, and type,
// status and saved values outside -127 .. 127. Every way a report is copied,
// moved, cleared or rebuilt from its journal gives back the same values.
#include "Fixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using L = LogItem;

const std::int64_t kBig = std::int64_t(1) << 32;

// Times that fit the item and times that do not, each set on an item at the
// start of a group of 64, inside one and at the end of one.
struct TimesCase {
    const char* name;
    ItemTimes times;
};
const TimesCase kTimes[] = {
    {"a message", {1000, 1000}},
    {"open", {1000, -1}},
    {"a duration just within 32 bits", {1000, 1000 + kBig - 2}},
    {"a duration of 32 bits", {1000, 1000 + kBig - 1}},
    {"a long duration", {1000, 1000 + 86400 * std::int64_t(1000000000)}},
    {"an end before its begin", {5000, 4000}},
    {"a begin before its group's", {-7, -7}},
    {"a begin long after its group's", {1000 + 3 * kBig, 1000 + 3 * kBig}},
    {"the extremes", {INT64_MIN, INT64_MAX}},
    {"an end of -2", {0, -2}},
};
const int kPositions[] = {0, 1, 63, 64, 100, 127, 128, 4000};

// A report of 4001 messages below one activity, stamped with times near
// 1000 so that each group's base is its first item's begin.
void Build(RunJournal& report) {
    report.AddItem(-1, "job", L::ACTIVITY, L::INFO, L::NONE);
    for (int i = 1; i <= 4000; ++i)
        report.AddItem(0, "m " + std::to_string(i), L::MESSAGE, L::INFO, L::NONE);
    for (int i = 0; i <= 4000; ++i)
        LogItemAccess::SetTimes(report, i, {1000 + i % 64, 1000 + i % 64});
}

std::vector<ItemTimes> TimesOf(const RunJournal& report) {
    std::vector<ItemTimes> times;
    for (int i = -1; i < report.GetItemCount(); ++i)
        times.push_back(report.GetItemTimes(i));
    return times;
}

// Every way a report is had again: each gives back a report equal to `report`.
struct Again {
    const char* name;
    std::function<RunJournal(const RunJournal&, const TempDir&)> make;
};
std::vector<Again> Agains() {
    return {
        {"copied", [](const RunJournal& r, const TempDir&) { return RunJournal(r); }},
        {"copy-assigned",
         [](const RunJournal& r, const TempDir&) {
             RunJournal out("other");
             out.AddItem(-1, "gone", L::FILE, L::INFO, L::NONE);
             out = r;
             return out;
         }},
        {"moved",
         [](const RunJournal& r, const TempDir&) {
             RunJournal copy(r);
             RunJournal moved(std::move(copy));
             return moved;
         }},
        {"journaled and loaded",
         [](const RunJournal& r, const TempDir& dir) {
             static int made = 0;
             const std::string path = dir.File("again-" + std::to_string(++made) + ".rjl");
             {
                 RunJournal copy(r);
                 copy.StartJournal(path);
             }
             return RunJournal::LoadJournal(path);
         }},
    };
}

} // namespace

TEST(ItemStorage, ItemsAreSmallerThanTheyWere) {
    // A description, the times, three indices and counts, four value bytes.
    EXPECT_LE(sizeof(LogItem), sizeof(std::string) + 8 + 3 * 4 + 4);
}

TEST(ItemStorage, EveryTimeComesBackWhereverItIsKept) {
    const TempDir dir;
    for (const TimesCase& c : kTimes) {
        for (const int position : kPositions) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(position));
            RunJournal report("r");
            Build(report);
            LogItemAccess::SetTimes(report, position, c.times);
            EXPECT_EQ(c.times, report.GetItemTimes(position));
            const std::vector<ItemTimes> expected = TimesOf(report);
            for (const Again& again : Agains()) {
                SCOPED_TRACE(again.name);
                EXPECT_EQ(expected, TimesOf(again.make(report, dir)));
            }
            // Set back to times that fit, the item keeps nothing beside it.
            LogItemAccess::SetTimes(report, position, {1000, 1000});
            EXPECT_EQ((ItemTimes{1000, 1000}), report.GetItemTimes(position));
        }
    }
}

TEST(ItemStorage, OpeningAndClosingKeepTimesThatDoNotFit) {
    RunJournal report("r");
    report.OpenItem("a", L::ACTIVITY, L::INFO, L::NONE);
    LogItemAccess::SetTimes(report, 0, {INT64_MIN, INT64_MIN + 5});
    report.OpenItem("b", L::FILE, L::INFO, L::NONE);
    EXPECT_EQ(-1, report.GetItemTimes(1).end_ns);
    report.CloseItem();
    report.CloseItem(); // the end is far from INT64_MIN: kept beside the item
    EXPECT_EQ(INT64_MIN, report.GetItemTimes(0).begin_ns);
    EXPECT_GT(report.GetItemTimes(0).end_ns, 0);
    EXPECT_GE(report.GetItemTimes(1).end_ns, report.GetItemTimes(1).begin_ns);
    report.Clear();
    report.AddItem(-1, "c", L::FILE, L::INFO, L::NONE);
    EXPECT_EQ(report.GetItemTimes(0).begin_ns, report.GetItemTimes(0).end_ns);
}

TEST(ItemStorage, WideValuesComeBackWhereverTheyAreKept) {
    const TempDir dir;
    RunJournal report("r");
    Build(report);
    const std::int32_t values[] = {127, -127, 128, -128, 1000, INT_MAX, INT_MIN};
    for (int k = 0; k < 7; ++k) {
        LogItem& item = report.GetItem(kPositions[k]);
        item.SetType(L::Type(values[k]));
        item.SetStatus(L::Status(values[(k + 1) % 7]));
        item.SetSaved(L::Saved(values[(k + 2) % 7]));
    }
    report.GetItem(-1).SetType(L::Type(INT_MIN));
    report.AddItem(0, "added wide", L::Type(-300), L::Status(300), L::Saved(99999));
    const std::string text = [&] {
        CString out;
        report.GetItem(-1).GetTextForm(out, L::Status(INT_MIN), 0);
        return std::string(out.GetString());
    }();
    for (const Again& again : Agains()) {
        SCOPED_TRACE(again.name);
        const RunJournal other = again.make(report, dir);
        ASSERT_EQ(report.GetItemCount(), other.GetItemCount());
        for (int i = -1; i < report.GetItemCount(); ++i) {
            EXPECT_EQ(report.GetItem(i).GetType(), other.GetItem(i).GetType()) << i;
            EXPECT_EQ(report.GetItem(i).GetStatus(), other.GetItem(i).GetStatus()) << i;
            EXPECT_EQ(report.GetItem(i).GetSaved(), other.GetItem(i).GetSaved()) << i;
        }
        CString out;
        other.GetItem(-1).GetTextForm(out, L::Status(INT_MIN), 0);
        EXPECT_EQ(text, out.GetString());
    }
    // Narrow again, the item keeps its value bytes alone.
    report.GetItem(0).SetType(L::FILE);
    EXPECT_EQ(L::FILE, report.GetItem(0).GetType());
    EXPECT_EQ(values[1], report.GetItem(0).GetStatus());
    report.Clear(); // the root keeps its values, the items are gone
    EXPECT_EQ(INT_MIN, report.GetItem(-1).GetType());
    report.AddItem(-1, "plain", L::FILE, L::INFO, L::NONE);
    EXPECT_EQ(L::FILE, report.GetItem(0).GetType());
    EXPECT_EQ(L::INFO, report.GetItem(0).GetStatus());
}

// The text form's status filter compares an item's status, also one kept
// beside the item because it does not fit its byte.
TEST(ItemStorage, TheTextFormFiltersByAWideStatusAsByAnyOther) {
    RunJournal report("r");
    report.GetItem(-1).SetStatus(L::Status(500));
    report.AddItem(-1, "wide", L::FILE, L::Status(300), L::NONE);
    report.AddItem(-1, "narrow", L::FILE, L::INFO, L::NONE);
    report.AddItem(-1, "wide below", L::FILE, L::Status(-300), L::NONE);
    CString out;
    report.GetItem(-1).GetTextForm(out, L::FATAL, 0);
    const std::string text(out.GetString());
    EXPECT_NE(text.find("FILE: wide "), std::string::npos) << text;
    EXPECT_EQ(text.find("narrow"), std::string::npos) << text;
    EXPECT_EQ(text.find("wide below"), std::string::npos) << text;
}

TEST(ItemStorage, ACopyKeepsItsReportIndexAndValuesAfterTheReportIsGone) {
    const RunJournal* address;
    L copy = LogItemProbe::Detached("loose", L::FILE, L::INFO, L::NONE);
    L moved = LogItemProbe::Detached("loose", L::FILE, L::INFO, L::NONE);
    {
        RunJournal report("r");
        address = &report;
        Build(report);
        LogItem& stored = report.GetItem(100);
        stored.SetType(L::Type(5000));
        copy = stored; // an item of no report takes its report and index
        L second(std::move(stored));
        EXPECT_EQ(address, LogItemAccess::StoringReport(stored));
        EXPECT_EQ(nullptr, LogItemAccess::StoringReport(second));
        EXPECT_EQ(100, LogItemAccess::Idx(second));
        moved = std::move(second);
        EXPECT_EQ(&report.GetItem(0), copy.GetParentItem());
    }
    for (const L* item : {&copy, &moved}) {
        EXPECT_EQ(address, LogItemAccess::Report(*item)); // compared, never followed
        EXPECT_EQ(nullptr, LogItemAccess::StoringReport(*item));
        EXPECT_EQ(100, LogItemAccess::Idx(*item));
        EXPECT_EQ(0, LogItemAccess::ParentIdx(*item));
        EXPECT_EQ(5000, item->GetType());
        EXPECT_EQ("m 100", item->GetDescr());
    }
    copy.SetStatus(L::Status(-9999)); // a copy's setters change the copy alone
    EXPECT_EQ(-9999, copy.GetStatus());
    EXPECT_EQ(100, LogItemAccess::Idx(copy));
}

TEST(ItemStorage, PositionsAreFoundOnlyForTheReportsOwnItems) {
    RunJournal report("r");
    Build(report);
    RunJournal other(report);
    L copy(report.GetItem(64));
    for (const int position : kPositions) {
        EXPECT_EQ(position, LogItemAccess::PositionOf(report, report.GetItem(position)));
        EXPECT_EQ(LogItemAccess::kNotStored,
                  LogItemAccess::PositionOf(report, other.GetItem(position)));
    }
    EXPECT_EQ(-1, LogItemAccess::PositionOf(report, report.GetItem(-1)));
    EXPECT_EQ(LogItemAccess::kNotStored, LogItemAccess::PositionOf(report, other.GetItem(-1)));
    EXPECT_EQ(LogItemAccess::kNotStored, LogItemAccess::PositionOf(report, copy));
}
