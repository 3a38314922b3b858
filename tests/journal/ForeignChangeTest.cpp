// A journal file that changes under the process that is not writing it:
// readers in another process never fault while the writer stops, cuts and
// fails at random points; a writer whose file another process cuts goes on
// without its journal; a host killed at start leaves either no file or one
// that loads.
#include "JournalCheck.h"
#include "RandomReport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How a writer's run ends.
enum class Ending { STOP, LIMIT, KILLED, EXIT_WITHOUT_STOP };

// In the child: a random job, journaled, ending as `ending` says.
[[noreturn]] void RunWriter(const std::string& path, unsigned seed, Ending ending, int steps,
                            rlim_t limit) {
    if (ending == Ending::LIMIT) {
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
    }
    RunJournal report("job");
    report.StartJournal(path);
    RandomReport job(seed);
    for (int step = 0; step < steps; ++step)
        job.Step(report);
    if (ending == Ending::KILLED)
        for (;;)
            pause();
    if (ending != Ending::EXIT_WITHOUT_STOP)
        report.StopJournal(); // cuts the file to its records
    _exit(0);
}

bool Exited(pid_t child, int* status) {
    return waitpid(child, status, WNOHANG) == child;
}

} // namespace

// The reader reads the file while the writer grows it, cuts it at its
// stop or at a size limit, or dies; 200 rounds. The test process is the
// reader: a fault would end it. What it reads is never damage, only a torn
// end at most.
TEST(JournalForeignChange, AReaderNeverFaultsWhileTheWriterStopsCutsAndFails) {
    std::mt19937 random(20261219);
    int loads = 0;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        const std::string path = dir.File("job.rjl");
        const Ending ending = Ending(random() % 4);
        const int steps = 200 + static_cast<int>(random() % 3000);
        const rlim_t limit = 8192 + random() % 200000;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            RunWriter(path, 500u + static_cast<unsigned>(round), ending, steps, limit);
        const auto killAt =
            std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 40000);
        int status = 0;
        bool done = false;
        while (!done) {
            done = Exited(child, &status);
            if (ending == Ending::KILLED && std::chrono::steady_clock::now() >= killAt) {
                kill(child, SIGKILL);
                ASSERT_EQ(child, waitpid(child, &status, 0));
                done = true;
            }
            JournalLoadInfo info;
            try {
                RunJournal::LoadJournal(path, &info);
                ++loads;
            } catch (const std::filesystem::filesystem_error& e) {
                ASSERT_EQ(std::errc::no_such_file_or_directory, e.code()) << e.what();
            } catch (const JournalFormatError& e) {
                FAIL() << e.what();
            }
        }
        if (ending != Ending::KILLED) {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            ASSERT_EQ(0, WEXITSTATUS(status));
        }
        if (!std::filesystem::exists(path)) {
            EXPECT_EQ(Ending::KILLED, ending); // before it started
            continue;
        }
        JournalLoadInfo info;
        RunJournal::LoadJournal(path, &info);
        if (ending != Ending::LIMIT) { // under a limit it may have stopped before its end
            EXPECT_EQ(ending == Ending::STOP, info.ended_cleanly);
        }
    }
    EXPECT_GT(loads, 200);
}

// Something else cuts the host's journal file under it (a log rotation that
// copies and truncates, a tool writing its output over it): the host goes
// on logging, the journal stops with an error, and the file stays as the
// other left it. Each case runs in a child, so that a host killed by the
// cut is seen as such.
TEST(JournalForeignChange, AWriterWhoseFileIsCutGoesOnWithoutItsJournal) {
    const struct {
        const char* what;
        off_t cutTo;
        const char* writes; // what the other writes after cutting
    } cases[] = {
        {"cut to nothing", 0, ""},
        {"cut to its header", 64, ""},
        {"cut inside the records", 4000, ""},
        {"cut and written over", 0, "{\"format\": \"something else\"}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.File("job.rjl");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RunJournal report("job");
            report.StartJournal(path);
            RandomReport job(7);
            for (int step = 0; step < 2000; ++step)
                job.Step(report);
            const int other = open(path.c_str(), O_WRONLY);
            if (other < 0 || ftruncate(other, c.cutTo) != 0)
                _exit(10);
            const std::size_t length = std::strlen(c.writes);
            if (length != 0 && pwrite(other, c.writes, length, 0) != static_cast<ssize_t>(length))
                _exit(11);
            close(other);
            const std::uintmax_t left = std::filesystem::file_size(path);
            for (int step = 0; step < 20000; ++step)
                job.Step(report);
            report.Info("still logging", LogItem::UNKNOWN);
            if (report.GetItem(report.GetItemCount() - 1).GetDescr() != "still logging")
                _exit(12);
            if (report.JournalError() != std::errc::io_error)
                _exit(13);
            report.StopJournal();
            if (report.JournalError() != std::errc::io_error)
                _exit(14);
            _exit(std::filesystem::file_size(path) == left ? 0 : 15);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
}

// A host killed at any moment of StartJournal leaves no file, or one that
// loads: the path appears only with a whole header.
TEST(JournalForeignChange, AHostKilledAtStartLeavesNoFileOrOneThatLoads) {
    std::mt19937 random(4);
    for (int round = 0; round < 100; ++round) {
        TempDir dir;
        const std::string path = dir.File("start.rjl");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RunJournal report("job");
            report.StartJournal(path);
            for (;;)
                pause();
        }
        usleep(static_cast<useconds_t>(random() % 3000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        if (!std::filesystem::exists(path))
            continue;
        JournalLoadInfo info;
        EXPECT_NO_THROW(RunJournal::LoadJournal(path, &info)) << "round " << round;
    }
}
