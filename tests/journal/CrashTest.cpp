// A host killed with SIGKILL at a random moment loses nothing: its journal
// loads into the report as it was after the last call that returned, or
// after the one in flight.
#include "KilledJob.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The job in a forked child, which reports each step it finished on a pipe
// and then waits to be killed.
class ForkedJob {
public:
    ForkedJob(const std::string& journal, unsigned seed, int steps) {
        int ack[2];
        if (pipe(ack) != 0)
            return;
        m_Child = fork();
        if (m_Child == 0) {
            close(ack[0]);
            Run(journal, seed, steps, ack[1]);
        }
        close(ack[1]);
        m_Ack = ack[0];
    }
    ~ForkedJob() {
        if (m_Child > 0)
            Kill();
        if (m_Ack >= 0)
            close(m_Ack);
    }
    ForkedJob(const ForkedJob&) = delete;
    ForkedJob& operator=(const ForkedJob&) = delete;

    bool Started() const { return m_Child > 0; }
    bool Next(int& step) { return read(m_Ack, &step, sizeof step) == sizeof step; }
    bool Kill() {
        kill(m_Child, SIGKILL);
        int status = 0;
        const bool waited = waitpid(m_Child, &status, 0) == m_Child;
        m_Child = -1;
        return waited && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    [[noreturn]] static void Run(const std::string& journal, unsigned seed, int steps, int ack) {
        RunJournal report("job");
        report.StartJournal(journal);
        RandomReport job(seed);
        for (int step = 0; step < steps; ++step) {
            job.Step(report);
            if (write(ack, &step, sizeof step) != sizeof step)
                _exit(3);
        }
        for (;;)
            pause();
    }

    pid_t m_Child = -1;
    int m_Ack = -1;
};

} // namespace

TEST(JournalCrash, KilledAtRandomItLosesNothingAcknowledged) {
    KillJobsAtRandom<ForkedJob>(1000, 200, 3000);
}
