// A Windows host killed at a random moment (TerminateProcess) loses nothing:
// its journal, a file mapping, loads into the report as it was after the
// last call that returned, or after the one in flight.
#include "KilledJob.h"

#include "platform/windows/WindowsApi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The job in windows_journal_child, whose standard output is a pipe that
// this process reads.
class SpawnedJob {
public:
    SpawnedJob(const std::string& journal, unsigned seed, int steps) {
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
                              std::to_string(seed) + " " + std::to_string(steps);
        PROCESS_INFORMATION process = {};
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &process)) {
            CloseHandle(process.hThread);
            m_Process = process.hProcess;
        }
        CloseHandle(write);
    }
    ~SpawnedJob() {
        if (m_Process != nullptr) {
            TerminateProcess(m_Process, 9);
            WaitForSingleObject(m_Process, INFINITE);
            CloseHandle(m_Process);
        }
        if (m_Ack != nullptr)
            CloseHandle(m_Ack);
    }
    SpawnedJob(const SpawnedJob&) = delete;
    SpawnedJob& operator=(const SpawnedJob&) = delete;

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

} // namespace

TEST(WindowsJournalCrash, KilledAtRandomItLosesNothingAcknowledged) {
    KillJobsAtRandom<SpawnedJob>(2000, 20, 3000);
}
