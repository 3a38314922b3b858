// rj against hostile files and failing disks: every file it writes is
// written whole or not at all and never through a link, follow copes with
// a journal that comes, goes, is cleared and loses its writer, extreme
// times print as times, and descriptions cannot drive the terminal.
#include "RjCommandFixture.h"
#include "formats/Exports.h"
#include "tools/rj/WriterProbe.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class RjHardening : public RjCommand {
protected:
    // A report large enough that each output passes a 1 KiB file-size limit,
    // with new FATAL messages for rj diff to show.
    std::string BigJournal() const {
        const fs::path path = Path("big.rjl");
        RunJournal report("Night batch");
        report.StartJournal(path.string());
        for (int i = 0; i < 200; ++i)
            report.AddItem(-1, "Rule table " + std::to_string(i) + " not found", LogItem::MESSAGE,
                           LogItem::FATAL, LogItem::NONE);
        report.StopJournal();
        return path.string();
    }
    // The rj command lines that write `out`, for each command that writes a file.
    std::vector<std::vector<std::string>> Writers(const std::string& in,
                                                  const std::string& out) const {
        const std::string empty = Path("empty.rjl").string();
        if (!fs::exists(empty)) {
            RunJournal none("Night batch");
            none.StartJournal(empty);
            none.StopJournal();
        }
        return {{"json", in, "-o", out},  {"junit", in, "-o", out}, {"otlp", in, "-o", out},
                {"trace", in, "-o", out}, {"html", in, "-o", out},  {"diff", empty, in, "-o", out}};
    }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RjHardening, EveryOutputIsWrittenWholeNeverThroughALinkAndAFailureKeepsThePreviousFile) {
    const std::string journal = BigJournal();
    const std::string out = Path("out").string();
    const std::string victim = Path("victim").string();
    for (const std::vector<std::string>& args : Writers(journal, out)) {
        SCOPED_TRACE(args[0]);
        // A link planted where the output goes is replaced, not followed.
        std::ofstream(victim) << "victim";
        fs::remove(out);
        fs::create_symlink(victim, out);
        Result result = Rj(args, "umask 027;");
        EXPECT_EQ(result.exit, args[0] == "diff" ? 1 : 0) << result.err;
        EXPECT_EQ(ReadFile(victim), "victim");
        EXPECT_FALSE(fs::is_symlink(out));
        const std::string written = ReadFile(out);
        EXPECT_GT(written.size(), 1024u);
        // The new file's mode is what the umask leaves, not mkstemp's 0600.
        struct stat info {};
        ASSERT_EQ(stat(out.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u);

        // A write that fails (here a file-size limit of 1 KiB) leaves the file as it was.
        std::ofstream(out) << "previous";
        result = Rj(args, "trap '' XFSZ; ulimit -f 1;");
        EXPECT_EQ(result.exit, 2);
        EXPECT_EQ(result.err, "rj: " + out + ": cannot write: file too large\n");
        EXPECT_EQ(ReadFile(out), "previous");

        // The output that is the input is refused before anything is written.
        std::vector<std::string> self = args;
        self.back() = journal;
        result = Rj(self);
        EXPECT_EQ(result.exit, 64);
        EXPECT_EQ(result.err.rfind("rj: " + journal + ": is the input", 0), 0u) << result.err;
        JournalLoadInfo loadInfo;
        EXPECT_NO_THROW(RunJournal::LoadJournal(journal, &loadInfo));
        EXPECT_TRUE(loadInfo.ended_cleanly);

        // A folder that is not there: the user's path and the system's reason.
        std::vector<std::string> nowhere = args;
        nowhere.back() = Path("none/out").string();
        result = Rj(nowhere);
        EXPECT_EQ(result.exit, 2);
        EXPECT_EQ(result.err,
                  "rj: " + nowhere.back() +
                      ": cannot create a file in its folder: no such file or directory\n");
    }
    // No temporary file is left behind.
    const std::vector<std::string> expected{"big.rjl", "empty.rjl", "out", "stderr.txt", "victim"};
    EXPECT_EQ(FolderEntries(), expected);
}

TEST_F(RjHardening, ExtremeTimesPrintAsTimesAndSpans) {
    // Times a journal may hold, as any file may hold them: made from JSON by rj import.
    RunJournal report("Night batch");
    report.AddItem(-1, "Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    report.AddItem(0, "shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    std::ostringstream json;
    runjournal::WriteJson(json, report);
    nlohmann::json document = nlohmann::json::parse(json.str());
    document["root"]["begin_ns"] = -1500; // before the epoch
    document["items"][0]["begin_ns"] = INT64_MIN;
    document["items"][0]["end_ns"] = INT64_MAX;
    document["items"][1]["begin_ns"] = INT64_MAX;
    document["items"][1]["end_ns"] = INT64_MAX;
    std::ofstream(Path("extreme.json")) << document.dump();
    const std::string path = Path("extreme.rjl").string();
    ASSERT_EQ(Rj({"import", Path("extreme.json").string(), path}).exit, 0);

    const Result tree = Rj({"tree", path});
    EXPECT_EQ(tree.exit, 0) << tree.err;
    EXPECT_NE(tree.out.find("ACTIVITY Import  2562047 h 47 min\n"), std::string::npos) << tree.out;
    EXPECT_NE(tree.out.find("FILE shirt.dat  0 ns\n"), std::string::npos) << tree.out;
    const Result stats = Rj({"stats", path});
    EXPECT_EQ(stats.exit, 0) << stats.err;
    EXPECT_NE(stats.out.find("Run       1969-12-31 23:59:59.999998Z to "
                             "2262-04-11 23:47:16.854775Z, 2562047 h 47 min\n"),
              std::string::npos)
        << stats.out;
    EXPECT_NE(stats.out.find("  ACTIVITY       2562047 h 47 min  Import\n"), std::string::npos)
        << stats.out;
    EXPECT_EQ(stats.out.find(".-"), std::string::npos) << stats.out;
}

TEST_F(RjHardening, DescriptionsCannotDriveTheTerminal) {
    const std::string hostile = "\x1b]0;owned\x07\x1b[2J\x1b[H\xc2\x9b"
                                "31m \xe2\x80\xae"
                                "gpj.exe";
    const std::string journal = Path("hostile.rjl").string();
    {
        RunJournal report(hostile);
        report.StartJournal(journal);
        report.AddItem(-1, hostile, LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
        report.AddItem(0, hostile, LogItem::MESSAGE, LogItem::FATAL, LogItem::NONE);
        report.StopJournal();
    }
    const std::string shown = "\\x1b]0;owned\\x07\\x1b[2J\\x1b[H\\u009b31m \\u202egpj.exe";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"tree", journal},
                                                 {"stats", journal},
                                                 {"follow", journal, "--from-start"},
                                                 {"check", "--fail-on", "fatal", journal}}) {
        const Result result = Rj(args);
        EXPECT_EQ(result.exit, args[0] == "check" ? 1 : 0) << args[0] << result.err;
        for (const char raw : {'\x1b', '\x07'})
            EXPECT_EQ(result.out.find(raw), std::string::npos) << args[0];
        EXPECT_EQ(result.out.find("\xe2\x80\xae"), std::string::npos) << args[0];
        EXPECT_EQ(result.out.find("\xc2\x9b"), std::string::npos) << args[0];
        EXPECT_NE(result.out.find(shown), std::string::npos) << args[0] << ": " << result.out;
    }
}

// Follow, with the host in another process that the test steps through.
class RjFollow : public RjHardening {
protected:
    void Start(const std::vector<std::string>& args) {
        std::string command = Quote(RJ_TOOL_PATH) + " follow --interval 20";
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        command += " 2>" + Quote(Path("follow.err").string());
        m_Follow = popen(command.c_str(), "r");
        ASSERT_NE(m_Follow, nullptr);
    }
    std::string Next() {
        char line[4096];
        return std::fgets(line, sizeof line, m_Follow) ? std::string(line) : "<eof>";
    }
    int Finish() {
        const int status = pclose(m_Follow);
        m_Follow = nullptr;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Err() const { return ReadFile(Path("follow.err")); }
    FILE* m_Follow = nullptr;
};

TEST_F(RjFollow, StartsFromTheEndWaitsForTheFileAndSaysWhenTheReportIsCleared) {
    const std::string journal = Path("live.rjl").string();
    Start({journal, "-n", "2"});
    // Nothing there yet: follow waits and says so.
    for (int k = 0; k < 500 && Err().empty(); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Err(), "rj: " + journal + ": waiting for the journal to appear\n");

    RunJournal report("Live batch");
    report.OpenItem("Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    report.Info("one", LogItem::ACTIVITY);
    report.Info("two", LogItem::ACTIVITY);
    report.StartJournal(journal);
    report.SyncJournal();
    // The last two lines only, then what comes.
    EXPECT_EQ(Next(), "        INFO: one \n");
    EXPECT_EQ(Next(), "        INFO: two \n");
    report.Info("three", LogItem::ACTIVITY);
    EXPECT_EQ(Next(), "        INFO: three \n");

    // Cleared, and as many items again before follow looks.
    report.Clear();
    for (const char* text : {"a", "b", "c", "d"})
        report.AddItem(-1, text, LogItem::MESSAGE, LogItem::INFO, LogItem::NONE);
    report.SyncJournal();
    EXPECT_EQ(Next(), "Live batch \n"); // the new report, from its start
    EXPECT_EQ(Next(), "    INFO: a \n");
    EXPECT_NE(Err().find("rj: " + journal + ": the report was cleared"), std::string::npos)
        << Err();
    for (const char* text : {"b", "c", "d"})
        EXPECT_EQ(Next(), std::string("    INFO: ") + text + " \n");

    // Replaced by another report.
    RunJournal other("Other batch");
    other.AddItem(-1, "x", LogItem::MESSAGE, LogItem::WARNING, LogItem::NONE);
    report = other;
    report.SyncJournal();
    EXPECT_EQ(Next(), "Other batch \n");
    EXPECT_EQ(Next(), "    WARNING: x \n");
    EXPECT_NE(Err().find("the report was replaced"), std::string::npos) << Err();
    report.StopJournal();
    EXPECT_EQ(Next(), "<eof>");
    EXPECT_EQ(Finish(), 0);
}

TEST_F(RjFollow, SaysWhenTheWriterIsGone) {
    const std::string journal = Path("host.rjl").string();
    int toHost[2];
    // Close-on-exec: follow, started later, must not hold the host's pipe open.
    ASSERT_EQ(pipe2(toHost, O_CLOEXEC), 0);
    const pid_t host = fork();
    if (host == 0) {
        close(toHost[1]);
        RunJournal report("Doomed batch");
        report.StartJournal(journal);
        report.AddItem(-1, "step", LogItem::MESSAGE, LogItem::INFO, LogItem::NONE);
        report.SyncJournal();
        char go;
        (void)!read(toHost[0], &go, 1);
        _exit(0); // dies without StopJournal
    }
    close(toHost[0]);
    while (!fs::exists(journal))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (ProbeWriter(journal) != JournalWriterState::ALIVE) {
        close(toHost[1]);
        waitpid(host, nullptr, 0);
        GTEST_SKIP() << "this library's journal writer holds no lock on its file";
    }
    Start({journal});
    EXPECT_EQ(Next(), "Doomed batch \n");
    EXPECT_EQ(Next(), "    INFO: step \n");
    close(toHost[1]); // the host dies
    waitpid(host, nullptr, 0);
    EXPECT_EQ(Next(), "<eof>");
    EXPECT_EQ(Finish(), 1);
    EXPECT_NE(Err().find("rj: " + journal + ": the writer is gone"), std::string::npos) << Err();

    // Followed again now that the writer is gone: follow never saw the lock
    // held, but a file of this format is always locked while written. (The
    // time limit only stops a follow that would wait forever.)
    const Result again = Rj({"follow", "--interval", "20", journal}, "timeout 60");
    EXPECT_EQ(again.exit, 1) << again.err;
    EXPECT_EQ(again.out, "Doomed batch \n    INFO: step \n");
    EXPECT_NE(again.err.find("rj: " + journal + ": the writer is gone"), std::string::npos)
        << again.err;
}

// rj follow run with its output read and counted, never held.
struct Followed {
    int exit = -1;
    std::size_t lines = 0, bytes = 0, longest = 0;
    long peakKb = 0; // the most resident memory rj had, in KiB
};

class FollowRun {
public:
    explicit FollowRun(const std::vector<std::string>& args) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            // Freed memory goes back at once under AddressSanitizer too, so
            // that the resident size shows what rj holds.
            const char* asan = std::getenv("ASAN_OPTIONS");
            const std::string options =
                std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=0";
            setenv("ASAN_OPTIONS", options.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(RJ_TOOL_PATH)};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(RJ_TOOL_PATH, argv.data());
            _exit(127);
        }
        close(out[1]);
        m_Out = out[0];
    }
    ~FollowRun() {
        if (m_Out >= 0)
            close(m_Out);
    }
    // The next line, counted; false at the end of the output.
    bool NextLine(Followed& followed) {
        for (;;) {
            const std::size_t end = m_Buffer.find('\n', m_At);
            if (end != std::string::npos) {
                const std::size_t length = end + 1 - m_Line;
                m_Line = m_At = end + 1;
                ++followed.lines;
                followed.bytes += length;
                followed.longest = std::max(followed.longest, length);
                return true;
            }
            // Keep only the line being read.
            m_Buffer.erase(0, m_Line);
            m_At = m_Buffer.size();
            m_Line = 0;
            char chunk[1 << 16];
            const ssize_t n = read(m_Out, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            m_Buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // Reads the rest and waits for rj.
    Followed Finish(Followed followed) {
        while (NextLine(followed)) {
        }
        int status = 0;
        rusage usage{};
        if (m_Pid > 0 && wait4(m_Pid, &status, 0, &usage) == m_Pid) {
            followed.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            followed.peakKb = usage.ru_maxrss;
        }
        return followed;
    }

private:
    pid_t m_Pid = -1;
    int m_Out = -1;
    std::string m_Buffer;
    std::size_t m_At = 0, m_Line = 0;
};

// A journal 200,000 levels deep: its lines take 4 bytes of indentation a
// level, 80 GB for all of them, so follow must write each line as it makes
// it. Followed from its last line while the host adds the last 400 levels
// (320 MB of lines), rj holds no more than it does for the last line alone.
TEST_F(RjFollow, StreamsADeepJournalToItsEndLineByLine) {
    constexpr int kDepth = 200000, kAdded = 400;
    const std::string journal = Path("deep.rjl").string();
    RunJournal report("Deep batch");
    report.StartJournal(journal);
    for (int i = 0; i < kDepth - kAdded; ++i)
        report.OpenItem("level", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    report.SyncJournal();

    FollowRun live({"follow", "--interval", "20", "-n", "1", journal});
    Followed followed;
    ASSERT_TRUE(live.NextLine(followed)); // the first look is done
    for (int i = 0; i < kAdded; ++i)
        report.OpenItem("level", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    report.StopJournal();
    followed = live.Finish(followed);
    EXPECT_EQ(followed.exit, 0);
    EXPECT_EQ(followed.lines, static_cast<std::size_t>(1 + kAdded));
    const std::size_t deepest = std::size_t{4} * kDepth + std::string("FILE: level \n").size();
    EXPECT_EQ(followed.longest, deepest);

    // The same journal, ended, from its last line only: the memory of
    // reading it, with one line to write.
    const Followed last = FollowRun({"follow", "-n", "1", journal}).Finish(Followed());
    EXPECT_EQ(last.exit, 0);
    EXPECT_EQ(last.lines, 1u);
    EXPECT_EQ(last.longest, deepest);
    // Lines kept until the end would add the 320 MB.
    EXPECT_LT(followed.peakKb, last.peakKb + 64 * 1024)
        << followed.bytes << " bytes written in " << followed.lines << " lines";
}

} // namespace
