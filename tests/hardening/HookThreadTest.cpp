// The companion hook under threads: several threads report through the
// companion library while the report's owner hooks and unhooks again and
// again. Run under ThreadSanitizer by `./run test`.
//
// The host serialises use of the report: every reporting thread holds the
// report's mutex while it reports, and notes under it the hook's phase, which
// the owner sets under the same mutex. So it is known for every report
// whether it was made while the report was hooked. Two owners are tried:
//  - one that hooks and unhooks holding the mutex: every report is made
//    either hooked or unhooked, and exactly the hooked ones are received;
//  - one that hooks and unhooks without it, so that reports run while the
//    hook is being made or ended: those may or may not be received, the
//    others exactly as before. Right after unhooking it reads the report
//    without the mutex, which ThreadSanitizer reports as a race should a
//    callback still be running.
#include "report/RunJournal.h"
#include "report/detail/LogItemAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Level = TesselDll::HookReport::Level;

enum class Phase { UNHOOKED, HOOKING, HOOKED, UNHOOKING };

struct MadeReport {
    long sequence; // order in which the reports were made
    Phase phase;
    Level level;
};

class HookUnderThreads {
public:
    static constexpr int kReporters = 4;
    static constexpr int kCycles = 60;
    static constexpr int kReportsPerPhase = 6;

    explicit HookUnderThreads(bool ownerHoldsMutex) : m_OwnerHoldsMutex(ownerHoldsMutex) {
        m_Report.OpenItem("batch.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    }

    void Run();
    void CheckReceived();

private:
    void Reporter(int thread);
    void Hook(bool hook);
    // Waits, holding `lock`, until the reporters have made enough reports
    // in the current phase.
    void AwaitReports(std::unique_lock<std::mutex>& lock);

    const bool m_OwnerHoldsMutex;
    RunJournal m_Report;
    std::mutex m_Mutex; // serialises use of m_Report and guards what follows
    std::condition_variable m_Reported;
    Phase m_Phase = Phase::UNHOOKED;
    int m_ReportsInPhase = 0;
    long m_Sequence = 0;
    std::atomic<int> m_InFlight{0}; // reporters inside TesselDll::Report
    bool m_Stop = false;
    std::map<std::string, MadeReport> m_Made;
};

void HookUnderThreads::Reporter(int thread) {
    for (int n = 0;; ++n) {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Stop)
            return;
        const std::string text =
            "thread " + std::to_string(thread) + " report " + std::to_string(n);
        const Level level = static_cast<Level>(n % 3); // warnings, errors and ignored infos
        m_Made[text] = {m_Sequence++, m_Phase, level};
        ++m_InFlight;
        TesselDll::Report(level, text.c_str());
        --m_InFlight;
        ++m_ReportsInPhase;
        lock.unlock();
        m_Reported.notify_all();
    }
}

void HookUnderThreads::AwaitReports(std::unique_lock<std::mutex>& lock) {
    m_ReportsInPhase = 0;
    m_Reported.wait(lock, [&] { return m_ReportsInPhase >= kReportsPerPhase; });
}

void HookUnderThreads::Hook(bool hook) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_OwnerHoldsMutex) {
        m_Report.HookToTesselDll(hook);
    } else {
        m_Phase = hook ? Phase::HOOKING : Phase::UNHOOKING;
        lock.unlock();
        // Change the hook while a report is being made.
        while (m_InFlight == 0)
            std::this_thread::yield();
        m_Report.HookToTesselDll(hook);
        if (!hook) {
            // No callback runs any more: reading without the mutex is safe.
            const int count = m_Report.GetItemCount();
            lock.lock();
            EXPECT_EQ(count, m_Report.GetItemCount()) << "no message after unhooking";
        } else {
            lock.lock();
        }
    }
    m_Phase = hook ? Phase::HOOKED : Phase::UNHOOKED;
    AwaitReports(lock);
}

void HookUnderThreads::Run() {
    std::vector<std::thread> reporters;
    for (int thread = 0; thread < kReporters; ++thread)
        reporters.emplace_back([this, thread] { Reporter(thread); });
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        Hook(true);
        Hook(false);
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    for (std::thread& reporter : reporters)
        reporter.join();
}

void HookUnderThreads::CheckReceived() {
    // Every received report is a message below the open item, in the order
    // in which the reports were made.
    std::map<std::string, int> received;
    long lastSequence = -1;
    for (int i = 1; i < m_Report.GetItemCount(); ++i) {
        LogItem& message = m_Report.GetItem(i);
        const std::string& text = message.GetDescr();
        ASSERT_EQ(LogItem::MESSAGE, message.GetType()) << text;
        EXPECT_EQ(0, LogItemAccess::ParentIdx(message)) << text;
        ASSERT_EQ(1u, m_Made.count(text)) << "a report nobody made: " << text;
        const MadeReport& made = m_Made[text];
        EXPECT_EQ(made.level == TesselDll::HookReport::LEVEL_ERROR ? LogItem::FATAL
                                                                   : LogItem::WARNING,
                  message.GetStatus())
            << text;
        EXPECT_LT(lastSequence, made.sequence) << text << " came out of order";
        lastSequence = made.sequence;
        ++received[text];
    }

    int hookedReports = 0;
    for (const auto& [text, made] : m_Made) {
        const int times = received.count(text) ? received[text] : 0;
        if (made.level == TesselDll::HookReport::LEVEL_INFO || made.phase == Phase::UNHOOKED) {
            EXPECT_EQ(0, times) << text << " must not be received";
        } else if (made.phase == Phase::HOOKED) {
            EXPECT_EQ(1, times) << text << " was made while hooked";
            ++hookedReports;
        } else {
            EXPECT_GE(1, times) << text << " was made while the hook changed";
        }
    }
    EXPECT_GE(hookedReports, kCycles); // each hooked phase saw several reports
}

} // namespace

TEST(HookUnderThreads, TheReportReceivesExactlyTheReportsMadeWhileHooked) {
    for (const bool ownerHoldsMutex : {true, false}) {
        SCOPED_TRACE(ownerHoldsMutex ? "the owner holds the mutex" : "the owner does not");
        HookUnderThreads run(ownerHoldsMutex);
        run.Run();
        run.CheckReceived();
    }
}
