// The fixture of the rj command tests: a fresh folder, rj run as a user
// runs it, the worked example as a journal.
#pragma once

#include "ExampleReport.h"

#include "journal/JournalLoadInfo.h"
#include "report/RunJournal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
    int exit;
    std::string out;
    std::string err;
};

// Each single quote closes the quoted string, adds an escaped quote and opens it again, so it's
// becomes 'it'\''s' and the shell passes the argument on unchanged.
std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (const char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class RjCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp puts the folder's real name over the X's in place.
        char name[] = "/tmp/rj-command-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_Dir = name;
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    fs::path Path(const std::string& name) const { return m_Dir / name; }

    // Runs rj with `args` and `env` (VAR=value ... before the command).
    Result Rj(const std::vector<std::string>& args, const std::string& env = "") const {
        std::string command = env + " " + Quote(RJ_TOOL_PATH);
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        const fs::path err = Path("stderr.txt");
        command += " 2>" + Quote(err.string());
        // The exit of -1 stays when popen fails, and is set again when the shell did not exit
        // normally, so it can match no exit status a test expects.
        Result result{-1, "", ""};
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return result;
        char buffer[65536];
        // Standard output is read to its end before pclose waits for the command. Standard error
        // goes to a file instead of a second pipe, so rj cannot block on one stream while the
        // other is read; that file is complete only after pclose.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            result.out.append(buffer, n);
        const int status = pclose(pipe);
        result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = ReadFile(err);
        return result;
    }

    // The worked example, journaled as it is built.
    fs::path ExampleJournal(RunJournal& report) const {
        const fs::path path = Path("example.rjl");
        report.StartJournal(path.string());
        BuildExampleReport(report);
        report.StopJournal();
        return path;
    }

    static std::string TextForm(const RunJournal& report, LogItem::Status minStatus,
                                int depth = 0) {
        // Position -1 is the root, so the text covers the whole report. The length is passed on
        // explicitly, which keeps a NUL inside the text from cutting it short.
        CString text;
        report.GetItem(-1).GetTextForm(text, minStatus, depth);
        return std::string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
    }

    fs::path m_Dir;
};

} // namespace
