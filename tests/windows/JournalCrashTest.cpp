// A Windows host killed at a random moment (TerminateProcess) loses nothing:
// its journal, a file mapping, loads into the report as it was after the
// last call that returned, or after the one in flight.
#include "JournalCheck.h"
#include "RandomJob.h"

#include "platform/windows/WindowsApi.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

const int kRuns = 20;
const int kSteps = 3000;

// The child, with its standard output a pipe that this process reads.
class Child {
public:
    Child(const std::string& journal, unsigned seed) {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE write = nullptr;
        if (!CreatePipe(&m_Ack, &write, &inherit, 0))
            return;
        SetHandleInformation(m_Ack, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::string command = std::string("\"") + RJ_JOURNAL_CHILD + "\" \"" + journal + "\" " +
                              std::to_string(seed) + " " + std::to_string(kSteps);
        PROCESS_INFORMATION process = {};
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &process)) {
            CloseHandle(process.hThread);
            m_Process = process.hProcess;
        }
        CloseHandle(write);
    }
    ~Child() {
        if (m_Process != nullptr) {
            TerminateProcess(m_Process, 9);
            WaitForSingleObject(m_Process, INFINITE);
            CloseHandle(m_Process);
        }
        if (m_Ack != nullptr)
            CloseHandle(m_Ack);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_Process != nullptr; }
    // The next step the child acknowledged; false at the pipe's end.
    bool Next(int& step) {
        DWORD got = 0;
        return ReadFile(m_Ack, &step, sizeof step, &got, nullptr) && got == sizeof step;
    }
    // Kills the child; true when it was still running.
    bool Kill() {
        const bool running = WaitForSingleObject(m_Process, 0) == WAIT_TIMEOUT;
        TerminateProcess(m_Process, 9);
        WaitForSingleObject(m_Process, INFINITE);
        return running;
    }

private:
    HANDLE m_Process = nullptr;
    HANDLE m_Ack = nullptr;
};

TEST(WindowsJournalCrash, KilledAtRandomItLosesNothingAcknowledged) {
    std::mt19937 random(20261218);
    for (int run = 0; run < kRuns; ++run) {
        const unsigned seed = 2000u + static_cast<unsigned>(run);
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir dir;
        const std::string path = dir.File("job.rjl");
        int acknowledged = -1;
        {
            Child child(path, seed);
            ASSERT_TRUE(child.Started()) << GetLastError();
            const int target = std::uniform_int_distribution<int>(0, kSteps - 1)(random);
            int step = -1;
            while (acknowledged < target && child.Next(step))
                acknowledged = step;
            ASSERT_TRUE(child.Kill()) << "the child ended by itself";
            while (child.Next(step))
                acknowledged = step;
        }

        JournalLoadInfo info;
        RunJournal loaded = RunJournal::LoadJournal(path, &info);
        EXPECT_FALSE(info.ended_cleanly);
        EXPECT_EQ(-1, info.damaged_offset);

        // The same job again, to the acknowledged step and one more.
        RunJournal reference("job");
        RandomJob job(seed);
        for (int i = 0; i <= acknowledged; ++i)
            job.Step(reference);
        std::string difference = JournalDifference(reference, loaded, false);
        if (!difference.empty() && acknowledged + 1 < kSteps) {
            job.Step(reference);
            difference = JournalDifference(reference, loaded, false);
        }
        ASSERT_EQ("", difference) << "acknowledged step " << acknowledged;
    }
}

} // namespace
