// A write failure never fails a logging call: when the journal's file
// cannot grow (here a file-size limit), the report goes on in memory, the
// journal stops at its last whole record, and JournalError() says why.
#include "JournalCheck.h"
#include "RandomReport.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In the child: the job under a file-size limit. Returns the exit status.
int RunLimited(const std::string& path, rlim_t limit) {
    // SIGXFSZ keeps its default action, which kills: the writer must never
    // let the system raise it.
    const rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
        return 10;
    const unsigned seed = 77;
    RunJournal report("limited");
    report.StartJournal(path);
    RandomReport job(seed);
    int failedAt = -1;
    for (int step = 0; step < 200000 && failedAt < 0; ++step) {
        job.Step(report); // never throws for the journal's sake
        if (report.JournalError())
            failedAt = step;
    }
    if (failedAt < 0)
        return 11;
    if (report.JournalError() != std::errc::file_too_large)
        return 12;
    const auto size = std::filesystem::file_size(path);
    if (size > limit)
        return 13;
    // The report goes on; the file stays as it was.
    for (int i = 0; i < 1000; ++i)
        job.Step(report);
    report.Info("still logging", LogItem::UNKNOWN);
    report.SyncJournal();
    if (report.GetItem(report.GetItemCount() - 1).GetDescr() != "still logging")
        return 14;
    if (std::filesystem::file_size(path) != size ||
        report.JournalError() != std::errc::file_too_large)
        return 15;

    // The file holds the report as it was before the call that failed.
    JournalLoadInfo info;
    RunJournal loaded = RunJournal::LoadJournal(path, &info);
    if (info.damaged_offset != -1 || info.torn_bytes != 0 || info.ended_cleanly)
        return 16;
    RunJournal reference("limited");
    RandomReport again(seed);
    for (int step = 0; step < failedAt; ++step)
        again.Step(reference);
    const std::string difference = JournalDifference(reference, loaded, false);
    if (!difference.empty()) {
        fprintf(stderr, "after step %d: %s\n", failedAt - 1, difference.c_str());
        return 17;
    }
    report.StopJournal();
    return report.JournalError() == std::errc::file_too_large ? 0 : 18;
}

} // namespace

TEST(JournalWriteFailure, AFileSizeLimitStopsTheJournalNotTheReport) {
    // The first growth of the file fails, a later one, and one far on.
    for (const rlim_t limit : {rlim_t(100000), rlim_t(300000), rlim_t(1000000)}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        TempDir dir;
        const std::string path = dir.File("limited.rjl");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(RunLimited(path, limit));
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
}

TEST(JournalWriteFailure, AStartThatCannotReserveRoomLeavesNoFile) {
    TempDir dir;
    const std::string path = dir.File("tiny.rjl");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit rl{1000, 1000}; // SIGXFSZ not ignored: it must not be raised
        setrlimit(RLIMIT_FSIZE, &rl);
        RunJournal report("tiny");
        try {
            report.StartJournal(path);
        } catch (const std::filesystem::filesystem_error& e) {
            _exit(e.code() == std::errc::file_too_large && e.path1() == path &&
                          !std::filesystem::exists(path) && !report.JournalError()
                      ? 0
                      : 2);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}
