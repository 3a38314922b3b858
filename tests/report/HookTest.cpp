/*
 * Checks how reports raised in TesselDll become messages in a RunJournal. HookToTesselDll(true)
 * installs a hook, after which a warning or error reported on any thread is added below the
 * report's open item; the info level and unlisted levels are dropped. The hook lasts until it is
 * switched off or the report is destroyed. The last test uses HookReport without a journal, to fix
 * the order of callables and their removal during a call.
 */
#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Level = TesselDll::HookReport::Level;

// Reports from a new thread and waits for it, so the callback has finished and its changes are
// visible when the test goes on to read the report. The wait also keeps `text` valid for the
// thread, which captures just the pointer.
void ReportFromAnotherThread(Level level, const char* text) {
    std::thread([=] { TesselDll::Report(level, text); }).join();
}

} // namespace

TEST(TesselHook, LevelsBecomeMessagesBelowTheOpenItem) {
    RunJournal report;
    report.OpenItem("F", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    EXPECT_TRUE(report.HookToTesselDll(true));
    ReportFromAnotherThread(TesselDll::HookReport::LEVEL_WARNING, "careful");
    ReportFromAnotherThread(TesselDll::HookReport::LEVEL_ERROR, "broken");
    ReportFromAnotherThread(TesselDll::HookReport::LEVEL_INFO, "ignored");
    ReportFromAnotherThread(Level(7), "ignored too");
    // The file item and two messages: LEVEL_INFO and the unlisted level 7 added nothing.
    ASSERT_EQ(3, report.GetItemCount());
    struct {
        const char* text;
        LogItem::Status status;
    } expected[] = {{"careful", LogItem::WARNING}, {"broken", LogItem::FATAL}};
    // Item 0 is the open file, so message i is item i + 1.
    for (int i = 0; i < 2; ++i) {
        LogItem& message = report.GetItem(i + 1);
        EXPECT_EQ(LogItem::MESSAGE, message.GetType());
        EXPECT_STREQ(expected[i].text, message.GetDescr().c_str());
        EXPECT_EQ(expected[i].status, message.GetStatus());
        EXPECT_EQ(LogItem::NONE, message.GetSaved());
        EXPECT_EQ(0, LogItemAccess::ParentIdx(message));
    }
    EXPECT_EQ(0, report.GetCurrentItemIndex());
    // The FATAL message below it does not change the file's own status.
    EXPECT_EQ(LogItem::INFO, report.GetItem(0).GetStatus());
}

TEST(TesselHook, HookingIsIdempotentAndUnhookingEndsIt) {
    RunJournal report;
    EXPECT_TRUE(report.HookToTesselDll(false)); // not hooked: nothing happens
    EXPECT_TRUE(report.HookToTesselDll(true));
    // Hooking again succeeds but must not install a second callable, which would log each message
    // twice.
    EXPECT_TRUE(report.HookToTesselDll(true));
    ReportFromAnotherThread(TesselDll::HookReport::LEVEL_WARNING, "once");
    EXPECT_EQ(1, report.GetItemCount()); // one hook, one message
    EXPECT_EQ(-1, LogItemAccess::ParentIdx(report.GetItem(0)));
    EXPECT_TRUE(report.HookToTesselDll(false));
    ReportFromAnotherThread(TesselDll::HookReport::LEVEL_WARNING, "unheard");
    EXPECT_EQ(1, report.GetItemCount());
}

// `active` is built after `hooked` and so becomes the active report, which separates the two
// roles.
TEST(TesselHook, MessagesGoToTheHookedReportNotTheActiveOne) {
    RunJournal hooked;
    hooked.HookToTesselDll(true);
    RunJournal active;
    ReportFromAnotherThread(TesselDll::HookReport::LEVEL_ERROR, "for hooked");
    EXPECT_EQ(1, hooked.GetItemCount());
    EXPECT_EQ(0, active.GetItemCount());
    EXPECT_EQ(&active, &RunJournal::GetActive());
}

TEST(TesselHook, DestroyingAHookedReportEndsTheHook) {
    int heard = 0;
    // A second, independent hook proves that the report was really sent, so the test cannot pass
    // just because nothing was delivered.
    TesselDll::HookReport witness([&](Level, const char*) { ++heard; });
    {
        RunJournal report;
        report.HookToTesselDll(true);
    }
    ReportFromAnotherThread(TesselDll::HookReport::LEVEL_WARNING, "after");
    EXPECT_EQ(1, heard); // reached the witness only, not the destroyed report
}

TEST(TesselHook, HostCallsTheCallbackDirectly) {
    RunJournal report;
    report.TesselDllReportCallback(TesselDll::HookReport::LEVEL_ERROR, "direct");
    // A null text is accepted and gives a message with an empty description.
    report.TesselDllReportCallback(TesselDll::HookReport::LEVEL_WARNING, nullptr);
    ASSERT_EQ(2, report.GetItemCount());
    EXPECT_EQ(LogItem::FATAL, report.GetItem(0).GetStatus());
    EXPECT_EQ("", report.GetItem(1).GetDescr());
}

// The first callable captures `second` by reference before that hook exists, so it can remove it
// later from inside its own call.
TEST(TesselHook, CallablesRunInInstallOrderAndMayUnhookThemselves) {
    std::string order;
    std::unique_ptr<TesselDll::HookReport> second;
    TesselDll::HookReport first([&](Level, const char*) {
        order += "1";
        second.reset(); // removing another hook from inside a callback
    });
    second.reset(new TesselDll::HookReport([&](Level, const char*) { order += "2"; }));
    TesselDll::HookReport third([&](Level, const char*) { order += "3"; });
    TesselDll::Report(TesselDll::HookReport::LEVEL_INFO, "x");
    TesselDll::Report(TesselDll::HookReport::LEVEL_INFO, "y");
    // In the first round callable 1 removes 2 before its turn, leaving "13". In the second round
    // the reset finds nothing to remove, and "13" follows again.
    EXPECT_EQ("1313", order);

    std::unique_ptr<TesselDll::HookReport> self;
    // The callable destroys the very hook that is running it, so Report must allow removal while
    // it is delivering.
    self.reset(new TesselDll::HookReport([&](Level, const char*) { self.reset(); }));
    TesselDll::Report(TesselDll::HookReport::LEVEL_INFO, "self-removal does not deadlock");
    EXPECT_EQ(nullptr, self);
}
