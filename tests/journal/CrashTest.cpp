// A host killed with SIGKILL at a random moment loses nothing: its journal
// loads into the report as it was after the last call that returned, or
// after the one in flight.
#include "JournalCheck.h"
#include "RandomJob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int kRuns = 200;
const int kSteps = 3000;

// Runs the job in a child process that reports each step it finished on
// `ack` and then waits to be killed.
[[noreturn]] void RunChild(unsigned seed, const std::string& path, int ack) {
    RunJournal report("job");
    report.StartJournal(path);
    RandomJob job(seed);
    for (int step = 0; step < kSteps; ++step) {
        job.Step(report);
        if (write(ack, &step, sizeof step) != sizeof step)
            _exit(3);
    }
    for (;;)
        pause();
}

// The last step the child acknowledged, read up to the pipe's end.
int LastAcknowledged(int ack, int from) {
    int step = from, read_step = 0;
    while (read(ack, &read_step, sizeof read_step) == sizeof read_step)
        step = read_step;
    return step;
}

} // namespace

TEST(JournalCrash, KilledAtRandomItLosesNothingAcknowledged) {
    std::mt19937 random(20261218);
    for (int run = 0; run < kRuns; ++run) {
        const unsigned seed = 1000u + static_cast<unsigned>(run);
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir dir;
        const std::string path = dir.File("job.rjl");
        int ack[2];
        ASSERT_EQ(0, pipe(ack));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ack[0]);
            RunChild(seed, path, ack[1]);
        }
        close(ack[1]);

        // Wait for a random step, then let the child go on for a random
        // while before it is killed.
        const int target = std::uniform_int_distribution<int>(0, kSteps - 1)(random);
        int step = -1;
        while (step < target && read(ack[0], &step, sizeof step) == sizeof step) {
        }
        const auto spin =
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300)(random));
        for (const auto until = std::chrono::steady_clock::now() + spin;
             std::chrono::steady_clock::now() < until;) {
        }
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
        const int acknowledged = LastAcknowledged(ack[0], step);
        close(ack[0]);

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
