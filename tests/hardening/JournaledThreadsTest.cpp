// Journaled reports under threads: every change of a report, its items'
// setters and assignments included, is serialised by the report's own lock
// rule and recorded by its own journal, and reports on different threads
// share nothing. Each case rebuilds every report from its journal and
// compares it with the report itself. Run under ThreadSanitizer as well.
#include "formats/Exports.h"
#include "report/RunJournal.h"
#include "support/JournalCheck.h"
#include "support/TempDir.h"
#include "views/NetRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// One step of a job that changes items after they were added, through the
// setters, through assignment and through Refresh, and derives the exports.
void Step(RunJournal& report, int i) {
    LogItem& step = report.OpenItem("step " + std::to_string(i), LogItem::ACTIVITY, LogItem::INFO,
                                    LogItem::NONE);
    report.Info("done " + std::to_string(i), LogItem::ACTIVITY);
    step.SetStatus(i % 3 == 0 ? LogItem::WARNING : LogItem::INFO);
    step.SetSaved(LogItem::SAVED);
    if (i > 0) {
        LogItem& earlier = report.GetItem(i / 2);
        earlier.SetDescr("renamed " + std::to_string(i));
        earlier.SetType(LogItem::FILE);
        LogItem copy = earlier;
        copy.SetStatus(LogItem::FATAL); // a copy: the report does not change
        report.GetItem(i - 1) = copy;   // assignment into a stored item
    }
    report.CloseItem();
    if (i % 50 == 0) {
        report.GetItem(-1).Refresh();
        const _NET_RunJournal records(report);
        RunJournal om;
        report.CreateOMVersion(om);
        CString text;
        report.GetItem(-1).GetTextForm(text, LogItem::INFO, 0);
        std::ostringstream exports;
        runjournal::WriteJson(exports, report);
        runjournal::WriteJUnit(exports, report);
        runjournal::WriteOtlp(exports, report);
        runjournal::WriteTraceEvents(exports, report);
        report.SyncJournal();
    }
}

void ExpectJournalFollowed(RunJournal& report, const std::string& path) {
    ASSERT_FALSE(report.JournalError()) << report.JournalError().message();
    report.StopJournal();
    RunJournal loaded = RunJournal::LoadJournal(path);
    EXPECT_EQ("", JournalDifference(report, loaded));
}

TEST(JournaledThreads, HookedReportTakesSettersAndExportsWhileCompanionsReport) {
    const int kReporters = 4, kReportsEach = 1500, kSteps = 1500;
    TempDir dir;
    RunJournal report("night");
    report.StartJournal(dir.File("night.rj"));
    report.HookToTesselDll(true);
    std::atomic<int> waiting{kReporters + 1};
    auto arrive = [&] {
        --waiting;
        while (waiting.load() > 0)
            std::this_thread::yield();
    };
    std::vector<std::thread> reporters;
    for (int t = 0; t < kReporters; ++t)
        reporters.emplace_back([&, t] {
            arrive();
            for (int i = 0; i < kReportsEach; ++i) {
                const std::string text = "companion " + std::to_string(t) + "." + std::to_string(i);
                TesselDll::Report(i % 2 ? TesselDll::HookReport::LEVEL_ERROR
                                        : TesselDll::HookReport::LEVEL_WARNING,
                                  text.c_str());
            }
        });
    arrive();
    for (int i = 0; i < kSteps; ++i)
        Step(report, i);
    for (std::thread& reporter : reporters)
        reporter.join();
    report.HookToTesselDll(false);
    EXPECT_EQ(kSteps * 2 + kReporters * kReportsEach, report.GetItemCount());
    ExpectJournalFollowed(report, dir.File("night.rj"));
}

// Journaled reports, one per thread: two, and eight.
TEST(JournaledThreads, ReportsOnTheirOwnThreadsShareNothing) {
    for (const int threads : {2, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const int kSteps = 1000;
        TempDir dir;
        std::vector<std::unique_ptr<RunJournal>> reports;
        for (int t = 0; t < threads; ++t) {
            reports.push_back(std::make_unique<RunJournal>("report " + std::to_string(t)));
            reports.back()->StartJournal(dir.File(std::to_string(t) + ".rj"));
        }
        std::atomic<int> waiting{threads};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                --waiting;
                while (waiting.load() > 0)
                    std::this_thread::yield();
                for (int i = 0; i < kSteps; ++i)
                    Step(*reports[t], i);
            });
        for (std::thread& worker : workers)
            worker.join();
        for (int t = 0; t < threads; ++t)
            ExpectJournalFollowed(*reports[t], dir.File(std::to_string(t) + ".rj"));
    }
}

} // namespace
