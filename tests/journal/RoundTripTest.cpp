// A journal holds every change the moment the call that made it returns:
// after each operation of every kind, the live file loads back into exactly
// the report.
#include "JournalCheck.h"
#include "TempDir.h"
#include "report/Fixtures.h"
#include "tessel/TesselDll.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace {

using L = LogItem;

// One change to a report, with the name that a failure shows. The steps run in order on a single
// report, so a step may rely on what earlier ones left behind.
struct Step {
    const char* what;
    std::function<void(RunJournal&)> run;
};

// Holds the report under test and a second, unjournaled one.
RunJournal& Other() {
    // Built once, at the first call, and shared by the tests that use it. They only read its item
    // 0, so the order of the tests does not matter.
    static RunJournal other = [] {
        RunJournal report("other report");
        report.AddItem("foreign", L::SIZE, L::WARNING, L::SAVED);
        return report;
    }();
    return other;
}

// The order is part of the table. Later steps name items by number, up to item 6, and those items
// come from the adding steps at the top; the CloseItem steps need the items opened before them.
// Put a new step where it does not shift these numbers.
const std::vector<Step>& EveryOperation() {
    static const std::vector<Step> steps = {
        {"OpenItem", [](RunJournal& r) { r.OpenItem("Import", L::ACTIVITY, L::INFO, L::NONE); }},
        {"OpenItem of a CString",
         [](RunJournal& r) { r.OpenItem(CString("shirt.dat"), L::FILE, L::INFO, L::SAVED); }},
        {"AddItem below the open item",
         [](RunJournal& r) { r.AddItem("Front", L::MODEL, L::WARNING, L::NOT_SAVED); }},
        {"AddItem with a parent",
         [](RunJournal& r) { r.AddItem(0, "Back", L::MODEL, L::INFO, L::NONE); }},
        {"AddItem shortened",
         [](RunJournal& r) {
             r.AddItem("A piece with a name of 30 b", L::PIECE, L::INFO, L::NONE);
         }},
        {"OpenItem shortened",
         [](RunJournal& r) { r.OpenItem(std::string(21, 'm'), L::MODEL, L::FATAL, L::SAVED); }},
        {"OpenShortenedItem",
         [](RunJournal& r) {
             r.OpenShortenedItem("short", "the long name", L::STYLE, L::INFO, L::NONE);
         }},
        {"OpenShortenedItem of a long short name",
         [](RunJournal& r) {
             r.OpenShortenedItem(std::string(25, 's'), std::string(30, 'f'), L::STYLE, L::INFO,
                                 L::NONE);
         }},
        {"Info", [](RunJournal& r) { r.Info("information", L::UNKNOWN); }},
        {"Warning of a CString", [](RunJournal& r) { r.Warning(CString("careful"), L::FILE); }},
        {"Error below a new item", [](RunJournal& r) { r.Error("lost", L::RULE_TABLE); }},
        {"SetField of every kind on the newest item",
         [](RunJournal& r) {
             // Values that a careless encoding would lose: the smallest 64-bit integer, a fraction
             // with no exact binary form, and a string holding a NUL and a non-ASCII byte. The
             // explicit length 3 is needed, since a plain literal would end at the NUL and leave
             // just "a".
             r.GetItem(r.GetItemCount() - 1)
                 .SetField("points", INT64_MIN)
                 .SetField("gap_mm", 0.45)
                 .SetField("ok", true)
                 .SetField("host", std::string("a\0\xff", 3));
         }},
        {"SetField again keeps the key's place",
         [](RunJournal& r) { r.GetItem(r.GetItemCount() - 1).SetField("points", 3184); }},
        {"SetField on the root and an older item",
         [](RunJournal& r) {
             // Index -1 names the root, which takes fields like an item does.
             r.GetItem(-1).SetField("host", "cutter-7");
             // An empty key is a key too. Negative zero compares equal to 0.0, so its sign
             // survives only if the stored form keeps it.
             r.GetItem(0).SetField("points", 1).SetField("", -0.0);
         }},
        {"Warning with fields",
         [](RunJournal& r) {
             // The fields come with the message in one call, so both must be in the file when that
             // call returns.
             r.Warning("gap of 0.52 mm", L::PIECE, {{"gap_mm", 0.52}, {"rj.format", "gap of {}"}});
         }},
        {"AddMsg", [](RunJournal& r) { r.AddMsg(std::string(300, 'w'), L::WARNING, L::ROOT); }},
        {"CloseItem", [](RunJournal& r) { r.CloseItem(); }},
        {"CloseItem again", [](RunJournal& r) { r.CloseItem(); }},
        {"companion warning",
         [](RunJournal& r) {
             // The hook stays on after this step, because the next one needs it. The message
             // reaches the report through the hook and not through a call on it.
             r.HookToTesselDll(true);
             TesselDll::Report(TesselDll::HookReport::LEVEL_WARNING, "from the companion");
         }},
        {"companion error",
         [](RunJournal& r) {
             TesselDll::Report(TesselDll::HookReport::LEVEL_ERROR, "companion failed");
             // Unhooked here so that the remaining steps run without the companion's messages.
             r.HookToTesselDll(false);
         }},
        {"SetDescr", [](RunJournal& r) { r.GetItem(1).SetDescr("renamed.dat"); }},
        {"SetType", [](RunJournal& r) { r.GetItem(2).SetType(L::Type(77)); }},
        {"SetStatus", [](RunJournal& r) { r.GetItem(3).SetStatus(L::FATAL); }},
        {"SetSaved", [](RunJournal& r) { r.GetItem(3).SetSaved(L::Saved(-4)); }},
        {"SetDescr of the root", [](RunJournal& r) { r.GetItem(-1).SetDescr("Night batch"); }},
        {"SetStatus of the root", [](RunJournal& r) { r.GetItem(-1).SetStatus(L::WARNING); }},
        {"a setter on a copy changes nothing",
         [](RunJournal& r) {
             // The copy is not part of the report. If its setter wrote a record, the loaded report
             // would show the new description and the live one would not.
             LogItem copy = r.GetItem(1);
             copy.SetDescr("only the copy");
         }},
        {"Refresh of an item", [](RunJournal& r) { r.GetItem(0).Refresh(); }},
        {"Refresh of the root", [](RunJournal& r) { r.GetItem(-1).Refresh(); }},
        {"Refresh of a copy",
         [](RunJournal& r) {
             // Item 4 was added below item 1, which is below item 0, so its new status gives a
             // refresh of item 0 something to lift. Whatever the copy's Refresh does or does not
             // change in the live report, the file must agree.
             r.GetItem(4).SetStatus(L::FATAL);
             LogItem copy = r.GetItem(0);
             copy.Refresh();
         }},
        {"assignment from an item of the report",
         [](RunJournal& r) { r.GetItem(2) = r.GetItem(1); }},
        {"assignment from an item of another report",
         [](RunJournal& r) { r.GetItem(5) = Other().GetItem(0); }},
        {"move assignment from a copy",
         [](RunJournal& r) {
             // Renamed before the move, so that item 6 ends up different from item 0, where the
             // copy came from.
             LogItem copy = r.GetItem(0);
             copy.SetDescr("moved in");
             r.GetItem(6) = std::move(copy);
         }},
        {"OM version into the journaled report",
         [](RunJournal& r) {
             // The call is made on a report without a journal, but it changes the one that has it,
             // so the changes must be recorded by the receiver.
             RunJournal source;
             BuildNightBatch(source);
             source.AddItem(1, "Shirt", L::MODEL, L::INFO, L::NONE);
             source.CreateOMVersion(r);
         }},
        {"Dump", [](RunJournal& r) { r.Dump(); }},
        {"Clear", [](RunJournal& r) { r.Clear(); }},
        {"adding after Clear",
         [](RunJournal& r) {
             r.OpenItem("again", L::ACTIVITY, L::INFO, L::NONE);
             r.Info("numbered from 0", L::UNKNOWN);
         }},
        {"assignment of a whole report",
         [](RunJournal& r) {
             // The source has an item still open and a refreshed root, so the assignment must
             // carry over more than the list of items. The CloseItem step that follows closes that
             // open item.
             RunJournal source("assigned");
             BuildNightBatch(source);
             source.OpenItem("open", L::FILE, L::INFO, L::NONE);
             source.GetItem(-1).Refresh();
             // Copy assignment replaces the content but not the journal: the same file is checked
             // after this step and must hold the assigned report.
             r = source;
         }},
        {"CloseItem after the assignment", [](RunJournal& r) { r.CloseItem(); }},
    };
    return steps;
}

// Loads the file into a new report and compares the two; an empty difference means they are equal.
// The file may still be in use by its writer, in which case `ended` is false, as the end mark is
// written only when the journal stops.
void ExpectLoadsAs(RunJournal& report, const std::string& path, bool ended) {
    JournalLoadInfo info;
    RunJournal loaded = RunJournal::LoadJournal(path, &info);
    EXPECT_EQ("", JournalDifference(report, loaded));
    EXPECT_EQ(ended, info.ended_cleanly);
    // No bytes left over after the last whole record, and -1 for no damage found: a live journal
    // must read as complete between any two calls.
    EXPECT_EQ(0u, info.torn_bytes);
    EXPECT_EQ(-1, info.damaged_offset);
    // Must be raised together with the format version that the writer puts in the file.
    EXPECT_EQ(3u, info.format_version);
    EXPECT_EQ(RunJournal::GetLibraryVersion(), info.library_version);
}

} // namespace

TEST(JournalRoundTrip, EveryOperationIsInTheFileWhenItReturns) {
    TempDir dir;
    const std::string path = dir.File("job.rjl");
    RunJournal report("job");
    report.StartJournal(path);
    // Checked before the first step too, so a fault in the start itself is not blamed on a step.
    ExpectLoadsAs(report, path, false);
    for (const Step& step : EveryOperation()) {
        SCOPED_TRACE(step.what);
        step.run(report);
        ExpectLoadsAs(report, path, false);
    }
    EXPECT_FALSE(report.JournalError());
    report.StopJournal();
    ExpectLoadsAs(report, path, true);
    // Without a journal nothing is recorded, and the file stays as it was.
    const auto size = std::filesystem::file_size(path);
    report.Info("not recorded", L::UNKNOWN);
    EXPECT_EQ(size, std::filesystem::file_size(path));
}

TEST(JournalRoundTrip, StartingWritesTheReportAsItStands) {
    TempDir dir;
    RunJournal report("built first");
    BuildNightBatch(report);
    // Left open, so the start must also record which item is open.
    report.OpenItem("open", L::FILE, L::INFO, L::NONE);
    report.GetItem(-1).Refresh(); // counts and lifted statuses too
    report.GetItem(1) = Other().GetItem(0);
    report.GetItem(-1).SetField("host", "cutter-7");
    report.GetItem(2).SetField("points", 3184).SetField("gap_mm", 0.45);
    report.GetItem(0).SetField("ok", false); // after a later item's: moved to the end
    report.StartJournal(dir.File("a.rjl"));
    ExpectLoadsAs(report, dir.File("a.rjl"), false);

    // A second journal replaces the first, which ends cleanly.
    report.StartJournal(dir.File("b.rjl"));
    report.Info("only in b", L::UNKNOWN);
    ExpectLoadsAs(report, dir.File("b.rjl"), false);
    JournalLoadInfo info;
    RunJournal first = RunJournal::LoadJournal(dir.File("a.rjl"), &info);
    EXPECT_TRUE(info.ended_cleanly);
    // The first file lacks just the one message logged after the switch to the second.
    EXPECT_EQ(report.GetItemCount() - 1, first.GetItemCount());
}

TEST(JournalRoundTrip, TheJournalFollowsAMovedReportAndEndsWithIt) {
    TempDir dir;
    const std::string path = dir.File("moved.rjl");
    // Held by pointer so that the moved-from report can be destroyed while the journal is still in
    // use. If its destructor wrote an end mark, the check below would see a journal that ended.
    auto report = std::make_unique<RunJournal>("moving");
    report->StartJournal(path);
    report->OpenItem("before the move", L::ACTIVITY, L::INFO, L::NONE);
    RunJournal moved(std::move(*report));
    report.reset(); // the moved-from report has no journal left to end
    moved.Info("after the move", L::UNKNOWN);
    // Called on a stored item and not on the report, so it fails if the items still lead to the
    // old report.
    moved.GetItem(0).SetStatus(L::WARNING);
    ExpectLoadsAs(moved, path, false);

    RunJournal target("target");
    target.StartJournal(dir.File("target.rjl"));
    // Unlike copy assignment, a move brings the source's journal along: from here on the target
    // writes to `path`.
    target = std::move(moved);
    // Closes the item opened before both moves, so the open position must have moved too.
    target.CloseItem();
    ExpectLoadsAs(target, path, false);
    JournalLoadInfo info;
    RunJournal::LoadJournal(dir.File("target.rjl"), &info);
    EXPECT_TRUE(info.ended_cleanly);        // the target's own journal ended at the assignment
    { RunJournal last(std::move(target)); } // the destructor writes the end mark
    JournalLoadInfo end;
    RunJournal::LoadJournal(path, &end);
    EXPECT_TRUE(end.ended_cleanly);
}

TEST(JournalRoundTrip, StartRefusesPathsItCannotCreate) {
    TempDir dir;
    const std::string existing = dir.File("exists.rjl");
    { RunJournal("x").StartJournal(existing); }
    const auto size = std::filesystem::file_size(existing);
    // A directory counts as a path that exists, so it gives the same error as an existing file.
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {existing, EEXIST},
        {dir.File("no/such/dir.rjl"), ENOENT},
        {dir.Path(), EEXIST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RunJournal report("refused");
        report.Info("kept", L::UNKNOWN);
        try {
            report.StartJournal(c.path);
            ADD_FAILURE() << "no exception";
        } catch (const std::filesystem::filesystem_error& e) {
            EXPECT_EQ(c.error, e.code().value());
            EXPECT_EQ(c.path, e.path1().string());
        }
        EXPECT_EQ(1, report.GetItemCount());
        // A refused start is told by the exception alone and leaves no error behind in the report.
        EXPECT_FALSE(report.JournalError());
        report.StopJournal(); // nothing to stop
        report.SyncJournal();
    }
    EXPECT_EQ(size, std::filesystem::file_size(existing)); // not touched
}

TEST(JournalRoundTrip, SyncKeepsEverythingReadable) {
    TempDir dir;
    const std::string path = dir.File("synced.rjl");
    RunJournal report("synced");
    report.StartJournal(path);
    for (int i = 0; i < 20000; ++i) { // several growths of the file
        report.OpenItem("file " + std::to_string(i), L::FILE, L::INFO, L::NONE);
        report.Warning("warning " + std::to_string(i), L::UNKNOWN);
        report.CloseItem();
        // Syncs at 0, 5000, 10000 and 15000, so that logging goes on after a sync as well as
        // before it.
        if (i % 5000 == 0)
            report.SyncJournal();
    }
    report.SyncJournal();
    EXPECT_FALSE(report.JournalError());
    ExpectLoadsAs(report, path, false);
}

// A setter's change is recorded as that change, a few bytes, not as the
// whole item again; the journal loads with the values set.
TEST(JournalRoundTrip, ASetterIsRecordedAsTheChangeItself) {
    TempDir dir;
    const std::string longDescr(200, 'd');
    // Writes the same 100 items each time, so two sizes differ only by what the setters added. The
    // size is taken after StopJournal, when the file is final.
    auto journalSize = [&](const std::string& name, int setters) {
        const std::string path = dir.File(name);
        RunJournal report("setters");
        report.StartJournal(path);
        for (int i = 0; i < 100; ++i)
            report.AddItem(-1, longDescr, LogItem::FILE, LogItem::INFO, LogItem::NONE);
        for (int i = 0; i < setters; ++i) {
            LogItem& item = report.GetItem(i % 100);
            item.SetStatus(i & 1 ? LogItem::FATAL : LogItem::WARNING);
            item.SetType(LogItem::MODEL);
            item.SetSaved(LogItem::SAVED);
        }
        report.StopJournal();
        RunJournal loaded = RunJournal::LoadJournal(path);
        EXPECT_EQ("", JournalDifference(report, loaded));
        return std::filesystem::file_size(path);
    };
    const auto without = journalSize("without.rjl", 0);
    const auto with = journalSize("with.rjl", 1000);
    // The limit is 48,000 bytes. Recording the whole item each time would repeat its 200-byte
    // description 3,000 times, 600,000 bytes for that alone. The subtraction is unsigned, so a
    // smaller second file would wrap round and fail too.
    EXPECT_LE(with - without, 3000u * 16u); // each of the 3,000 changes within 16 bytes
}
