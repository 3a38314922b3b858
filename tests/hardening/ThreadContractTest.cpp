// The thread contract: companion reports arrive on other threads while the
// host logs into the same hooked report; reports used by different threads
// at once share nothing unsafely; and no interleaving leaves the active
// report naming a report that is gone. Run under ThreadSanitizer as well.
#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"
#include "views/NetRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Level = TesselDll::HookReport::Level;

// Lets threads start their loops at the same moment.
class StartLine {
public:
    explicit StartLine(int threads) : m_Waiting(threads) {}
    void Arrive() {
        --m_Waiting;
        while (m_Waiting.load() > 0)
            std::this_thread::yield();
    }

private:
    std::atomic<int> m_Waiting;
};

TEST(ThreadContract, CompanionReportsArriveWhileTheHostLogs) {
    const int kReporters = 4, kReportsEach = 2000, kSteps = 2000;
    RunJournal report("night");
    report.HookToTesselDll(true);
    StartLine start(kReporters + 1);
    std::vector<std::thread> reporters;
    for (int t = 0; t < kReporters; ++t)
        reporters.emplace_back([&, t] {
            start.Arrive();
            for (int i = 0; i < kReportsEach; ++i) {
                const std::string text = "companion " + std::to_string(t) + "." + std::to_string(i);
                TesselDll::Report(i % 2 ? TesselDll::HookReport::LEVEL_ERROR
                                        : TesselDll::HookReport::LEVEL_WARNING,
                                  text.c_str());
            }
        });
    start.Arrive();
    for (int i = 0; i < kSteps; ++i) {
        report.OpenItem("step " + std::to_string(i), LogItem::ACTIVITY, LogItem::INFO,
                        LogItem::NONE);
        report.Info("done " + std::to_string(i), LogItem::ACTIVITY);
        report.CloseItem();
    }
    for (std::thread& reporter : reporters)
        reporter.join();
    report.HookToTesselDll(false);

    // Every companion report is one message, with its level's status, below
    // an item that is not a message; every host message below its own step.
    ASSERT_EQ(kSteps * 2 + kReporters * kReportsEach, report.GetItemCount());
    std::map<std::string, int> companion;
    int steps = 0;
    for (int i = 0; i < report.GetItemCount(); ++i) {
        const LogItem& item = report.GetItem(i);
        const std::string& text = item.GetDescr();
        const LogItem* parent = item.GetParentItem();
        ASSERT_NE(nullptr, parent) << i;
        if (text.rfind("companion ", 0) == 0) {
            ++companion[text];
            const bool error = std::stoi(text.substr(text.find('.') + 1)) % 2 == 1;
            EXPECT_EQ(LogItem::MESSAGE, item.GetType()) << text;
            EXPECT_EQ(error ? LogItem::FATAL : LogItem::WARNING, item.GetStatus()) << text;
            EXPECT_NE(LogItem::MESSAGE, parent->GetType()) << text;
        } else if (text.rfind("done ", 0) == 0) {
            EXPECT_EQ("step " + text.substr(5), parent->GetDescr());
        } else {
            EXPECT_EQ(LogItem::ACTIVITY, item.GetType()) << text;
            ++steps;
        }
    }
    EXPECT_EQ(kSteps, steps);
    ASSERT_EQ(static_cast<std::size_t>(kReporters * kReportsEach), companion.size());
    for (const auto& received : companion)
        EXPECT_EQ(1, received.second) << received.first;
}

// One whole job on one report: every operation that builds, reads and
// derives, the counter and the active report included.
std::string Job(int round) {
    RunJournal report("job " + std::to_string(round));
    report.OpenItem("shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::SAVED);
    report.OpenItem("A model name longer than twenty bytes", LogItem::MODEL, LogItem::INFO,
                    LogItem::NONE);
    report.Warning("seam allowance missing", LogItem::PIECE);
    report.CloseItem();
    report.Error("rule table not found", LogItem::FILE);
    report.GetItem(-1).Refresh();
    RunJournal copy(report);
    RunJournal om;
    copy.CreateOMVersion(om);
    _NET_RunJournal records(report);
    CString text;
    om.GetItem(-1).GetTextForm(text, LogItem::INFO, 0);
    return std::string(text.GetString()) + "records " + std::to_string(records.m_ItemCount);
}

TEST(ThreadContract, ReportsOnDifferentThreadsDoNotMeet) {
    const int kThreads = 2, kRounds = 300;
    std::vector<std::string> expected;
    for (int round = 0; round < kRounds; ++round)
        expected.push_back(Job(round)); // on this thread alone
    StartLine start(kThreads);
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.Arrive();
            for (int round = 0; round < kRounds && results[t].empty(); ++round) {
                const std::string got = Job(round);
                if (got != expected[static_cast<std::size_t>(round)])
                    results[t] = got;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ("", results[t]) << "thread " << t << " got a different job";
    EXPECT_THROW(RunJournal::GetActive(), std::logic_error); // every report is gone
}

// Exports on two threads at once, each of its own report: the active report
// is always one of the two reports, never an export's working report, and
// once both are gone there is none.
TEST(ThreadContract, ExportsLeaveTheActiveReportAlone) {
    const int kThreads = 2, kRounds = 400;
    {
        std::vector<std::unique_ptr<RunJournal>> reports;
        for (int t = 0; t < kThreads; ++t)
            reports.push_back(std::make_unique<RunJournal>("report " + std::to_string(t)));
        StartLine start(kThreads);
        std::atomic<int> strays{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                RunJournal& mine = *reports[t];
                start.Arrive();
                for (int round = 0; round < kRounds; ++round) {
                    mine.OpenItem("A model name longer than twenty bytes", LogItem::MODEL,
                                  LogItem::WARNING, LogItem::NONE);
                    mine.CloseItem();
                    const _NET_RunJournal records(mine);
                    const RunJournal* active = &RunJournal::GetActive();
                    if (active != reports[0].get() && active != reports[1].get())
                        ++strays;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(0, strays.load());
    }
    EXPECT_THROW(RunJournal::GetActive(), std::logic_error);
}

// The item count and the active report are kept per thread and handed over
// when a thread ends: the count stays exact, and the active report is the
// one opened into last, in the order the threads took their turns.
TEST(ThreadContract, TheCountAndTheActiveReportOutliveTheirThreads) {
    struct CounterProbe : LogItem {
        using LogItem::m_IdCounter;
    };
    const int kThreads = 4, kMessages = 1000;
    const int before = CounterProbe::m_IdCounter;
    std::vector<std::unique_ptr<RunJournal>> reports;
    for (int t = 0; t < kThreads; ++t)
        reports.push_back(std::make_unique<RunJournal>("report " + std::to_string(t)));
    std::mutex lock;
    std::condition_variable turnTaken;
    int turn = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            RunJournal& mine = *reports[static_cast<std::size_t>(t)];
            for (int m = 0; m < kMessages; ++m)
                mine.Info("message " + std::to_string(m), LogItem::ACTIVITY);
            std::unique_lock<std::mutex> guard(lock);
            turnTaken.wait(guard, [&] { return turn == t; });
            mine.OpenItem("turn", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
            EXPECT_EQ(&mine, &RunJournal::GetActive());
            ++turn;
            turnTaken.notify_all();
        });
    for (std::thread& thread : threads)
        thread.join();
    int built = 0; // every root and every item
    for (const std::unique_ptr<RunJournal>& report : reports)
        built += 1 + report->GetItemCount();
    EXPECT_EQ(before + built, CounterProbe::m_IdCounter);
    EXPECT_EQ(reports.back().get(), &RunJournal::GetActive());
    reports[0]->Clear(); // on this thread, after every thread's turn
    EXPECT_EQ(reports[0].get(), &RunJournal::GetActive());
    reports[0].reset(); // the active report goes: none is active
    EXPECT_THROW(RunJournal::GetActive(), std::logic_error);
    reports[1]->OpenItem("again", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    EXPECT_EQ(reports[1].get(), &RunJournal::GetActive());
    reports.clear();
    EXPECT_THROW(RunJournal::GetActive(), std::logic_error);
    EXPECT_EQ(before + built + 1, CounterProbe::m_IdCounter);
}

} // namespace
