// The journal file against what a hostile review found: a file cut inside
// its header, a FIFO given as a journal, refresh records in numbers,
// checksums a concurrent reader must see whole, and journals of the format
// before.
#include "JournalBytes.h"
#include "JournalCheck.h"
#include "TempDir.h"
#include "capi/runjournal.h"
#include "views/Exports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

using L = LogItem;

Bytes SmallJournal(const TempDir& dir) {
    const std::string path = dir.File("small.rjl");
    RunJournal report("job");
    report.StartJournal(path);
    report.OpenItem("file", L::FILE, L::INFO, L::NONE);
    report.Error("broken", L::UNKNOWN);
    report.StopJournal();
    return ReadFile(path);
}

} // namespace

// A file that ends inside its header was cut before its first record: it
// reads as an empty report cut short, not as a file that is no journal.
TEST(JournalFileHardening, AFileCutInsideItsHeaderIsAnEmptyReportCutShort) {
    TempDir dir;
    const Bytes bytes = SmallJournal(dir);
    for (const std::size_t length : {1, 7, 8, 16, 40, 63}) {
        SCOPED_TRACE("cut to " + std::to_string(length));
        const std::string path = dir.File("cut.rjl");
        WriteFile(path, bytes.substr(0, length));
        JournalLoadInfo info;
        RunJournal loaded = RunJournal::LoadJournal(path, &info);
        EXPECT_EQ(0, loaded.GetItemCount());
        EXPECT_EQ(-1, loaded.GetCurrentItemIndex());
        EXPECT_FALSE(info.ended_cleanly);
        EXPECT_EQ(-1, info.damaged_offset);
        EXPECT_EQ(0u, info.records);
        const Bytes cut = bytes.substr(0, length);
        EXPECT_EQ(cut.find_last_not_of('\0') + 1, info.torn_bytes);
    }
}

#ifndef _WIN32
// Every reader of a path refuses a FIFO at once instead of waiting for a
// writer that never comes. Each runs in a child under an alarm, so that one
// that blocks is seen as such.
TEST(JournalFileHardening, ReadersRefuseAFifoWithoutWaiting) {
    TempDir dir;
    const std::string fifo = dir.File("fifo.rjl");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const struct {
        const char* what;
        bool (*refuses)(const std::string& path); // true: refused with an error
    } cases[] = {
        {"LoadJournal",
         [](const std::string& path) {
             try {
                 RunJournal::LoadJournal(path);
             } catch (const std::filesystem::filesystem_error& e) {
                 return e.code() == std::errc::invalid_argument;
             }
             return false;
         }},
        {"ReadJsonFile",
         [](const std::string& path) {
             try {
                 runjournal::ReadJsonFile(path);
             } catch (const std::filesystem::filesystem_error& e) {
                 return e.code() == std::errc::invalid_argument;
             }
             return false;
         }},
        {"rj_journal_load",
         [](const std::string& path) {
             rj_report* report = nullptr;
             return rj_journal_load(path.c_str(), nullptr, &report) == RJ_IO_ERROR &&
                    report == nullptr;
         }},
        {"rj_report_read_json",
         [](const std::string& path) {
             rj_report* report = nullptr;
             return rj_report_read_json(path.c_str(), nullptr, &report) == RJ_IO_ERROR &&
                    report == nullptr;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(20);
            _exit(c.refuses(fifo) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "it blocked";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));
    }
}
#endif

// Loading is linear in the file: a job whose every item rolls up its
// branch after adding a leaf. Loading it replayed the roll-ups on a scan of
// every item each (quadratic: minutes for this file, past the test's time
// limit); now each roll-up costs its branch.
TEST(JournalFileHardening, RefreshRecordsLoadInTimeLinearInTheFile) {
    TempDir dir;
    const std::string path = dir.File("refreshes.rjl");
    RunJournal report("job");
    report.StartJournal(path);
    const int items = 200000;
    for (int i = 0; i < items; ++i) {
        LogItem& leaf = report.AddItem(-1, "item", L::FILE, L::INFO, L::NONE);
        leaf.Refresh();
    }
    report.StopJournal();
    JournalLoadInfo info;
    RunJournal loaded = RunJournal::LoadJournal(path, &info);
    EXPECT_TRUE(info.ended_cleanly);
    EXPECT_EQ(items, loaded.GetItemCount());
    EXPECT_EQ("", JournalDifference(report, loaded));
}

// Every record, and so its checksum, starts at a multiple of 4, and the gap
// before the next one is zeros: the checksum is one aligned store, which a
// reader in another process sees whole or not at all.
TEST(JournalFileHardening, EveryChecksumIsStoredAligned) {
    TempDir dir;
    const std::string path = dir.File("aligned.rjl");
    RunJournal report("job");
    report.StartJournal(path);
    for (int i = 0; i < 200; ++i) {
        report.OpenItem(std::string(static_cast<std::size_t>(i % 7), 'a'), L::FILE, L::INFO,
                        L::NONE);
        report.Info("x", L::UNKNOWN);
        report.GetItem(i * 2).SetStatus(L::WARNING);
        report.CloseItem();
    }
    report.StopJournal();
    const Bytes bytes = ReadFile(path);
    ASSERT_LE(2u, U32At(bytes, 8)); // a format version that aligns
    std::size_t records = 0;
    for (std::size_t at = 64; at < bytes.size(); ++records) {
        ASSERT_EQ(0u, at % 4);
        const std::uint32_t length = U32At(bytes, at + 4);
        ASSERT_NE(0u, length);
        EXPECT_EQ(U32At(bytes, at),
                  static_cast<std::uint32_t>(XXH3_64bits(bytes.data() + at + 4, length + 4)));
        const std::size_t end = at + 8 + length;
        at = (end + 3) / 4 * 4;
        EXPECT_EQ(Bytes(std::min(at, bytes.size()) - end, '\0'),
                  bytes.substr(end, std::min(at, bytes.size()) - end));
    }
    EXPECT_GT(records, 800u);
}

// The journals the library wrote before (format version 1, records one
// after another without padding) still load.
TEST(JournalFileHardening, JournalsOfTheFormatBeforeStillLoad) {
    const std::filesystem::path seeds =
        std::filesystem::path(RJ_SOURCE_DIR) / "fuzz/corpus/journal_reader_fuzzer";
    int loaded = 0;
    for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
        SCOPED_TRACE(entry.path().string());
        const Bytes bytes = ReadFile(entry.path().string());
        ASSERT_EQ(1u, U32At(bytes, 8));
        JournalLoadInfo info;
        EXPECT_NO_THROW(RunJournal::LoadJournal(entry.path().string(), &info));
        EXPECT_EQ(1u, info.format_version);
        EXPECT_EQ(-1, info.damaged_offset);
        ++loaded;
    }
    EXPECT_GE(loaded, 5);
}
