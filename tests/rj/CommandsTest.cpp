// The rj subcommands on journal files, run as a user runs them.
#include "RjCommandFixture.h"

namespace {

TEST_F(RjCommand, TextPrintsTheTextFormForEachFilterDepthAndTheOMVersion) {
    RunJournal report("Night batch");
    const std::string journal = ExampleJournal(report).string();
    RunJournal om;
    // The expected OM text is built in this process through the library, then rolled up, and must
    // equal what the tool makes from the file.
    report.CreateOMVersion(om);
    om.GetItem(-1).Refresh();
    // Options may stand before or after the file, and a filter name is accepted in either case, as
    // "warning" and "FATAL" show.
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"text", journal}, TextForm(report, LogItem::INFO)},
        {{"text", journal, "--min", "warning"}, TextForm(report, LogItem::WARNING)},
        {{"text", "--min", "FATAL", journal}, TextForm(report, LogItem::FATAL)},
        {{"text", journal, "--depth", "2"}, TextForm(report, LogItem::INFO, 2)},
        {{"text", journal, "--om"}, TextForm(om, LogItem::INFO)},
        {{"text", journal, "--om", "--min", "warning"}, TextForm(om, LogItem::WARNING)},
        // "error" is FATAL, as the counts call it.
        {{"text", journal, "--min", "error"}, TextForm(report, LogItem::FATAL)},
    };
    for (const auto& c : cases) {
        const Result result = Rj(c.args);
        EXPECT_EQ(result.exit, 0) << result.err;
        EXPECT_EQ(result.out, c.expected) << c.args.back();
        // A whole journal must leave standard error empty; notes are kept for journals with
        // something wrong.
        EXPECT_EQ(result.err, "");
    }
    // The worked example's own figures, so that both sides cannot be wrong alike.
    EXPECT_EQ(TextForm(report, LogItem::INFO).size(), 225u);
    EXPECT_EQ(TextForm(report, LogItem::WARNING).size(), 181u);
}

TEST_F(RjCommand, TextRollsUpAJournalWhoseHostNeverRefreshed) {
    const fs::path journal = Path("unrefreshed.rjl");
    {
        // The inner block destroys the report before the tool opens the file. Refresh is not
        // called, so the stored statuses of the root and the activity are still INFO.
        RunJournal report("Night batch");
        report.StartJournal(journal.string());
        report.OpenItem("Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
        report.Error("Rule table not found", LogItem::ACTIVITY);
    }
    // With the statuses as stored the filter would hide the root and print nothing, so the command
    // has to roll them up itself after loading.
    const Result result = Rj({"text", journal.string(), "--min", "fatal"});
    EXPECT_EQ(result.exit, 0);
    EXPECT_EQ(result.out,
              "Night batch \n    ACTIVITY: Import \n        FATAL: Rule table not found \n");
}

TEST_F(RjCommand, CheckSaysWholeCutShortDamagedOrUnreadable) {
    RunJournal report("Night batch");
    const fs::path whole = ExampleJournal(report);
    const std::string bytes = ReadFile(whole);
    ASSERT_GT(bytes.size(), 64u);
    // The stream is a temporary that is destroyed at the end of its statement, so the file is
    // flushed and closed before its path is returned.
    const auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(Path(name), std::ios::binary) << content;
        return Path(name).string();
    };
    // A byte of a description in the middle: where the record frames fall
    // depends on the times they carry, and a changed length field reads as a
    // torn end, not as damage.
    const std::size_t middle = bytes.find("Seam allowance");
    ASSERT_NE(middle, std::string::npos);
    std::string damaged = bytes;
    // Flipping bits changes the byte but not the length: the S, 0x53, becomes 0x09. An XOR with a
    // nonzero value can never leave the byte as it was.
    damaged[middle] ^= 0x5a;
    // Exit 0 means whole, 1 a journal that is cut short or damaged, and 2 a file that cannot be
    // read as a journal at all.
    const struct {
        std::string path;
        int exit;
        std::string says;
    } cases[] = {
        {whole.string(), 0, "whole, ended cleanly"},
        {write("torn.rjl", bytes.substr(0, bytes.size() - 3)), 1, "cut short"},
        {write("damaged.rjl", damaged), 1, "damaged at byte"},
        {write("text.rjl", "this is not a journal at all, only some text\n"), 2, "unreadable"},
        {Path("missing.rjl").string(), 2, "missing.rjl: no such file or directory"},
    };
    for (const auto& c : cases) {
        const Result result = Rj({"check", c.path});
        EXPECT_EQ(result.exit, c.exit) << c.path << result.out << result.err;
        // Searches both streams, since a verdict on a journal and an error about a file need not
        // go to the same one.
        EXPECT_NE((result.out + result.err).find(c.says), std::string::npos)
            << c.path << ": " << result.out << result.err;
        if (c.exit == 2) {
            EXPECT_NE(result.err.find(c.path), std::string::npos) << result.err;
        }
    }
}

TEST_F(RjCommand, SalvageWritesWhatCanBeReadIntoANewWholeJournal) {
    RunJournal report("Night batch");
    const std::string bytes = ReadFile(ExampleJournal(report));
    std::string damaged = bytes;
    // Changes one byte three quarters of the way in, so that there are records before it to save.
    damaged[damaged.size() * 3 / 4] ^= 0x5a;
    std::ofstream(Path("damaged.rjl"), std::ios::binary) << damaged;

    JournalLoadInfo salvageInfo;
    // What the library salvages from the same file is the measure for what the command should
    // write.
    salvageInfo.salvage = true;
    const RunJournal salvaged = RunJournal::LoadJournal(Path("damaged.rjl").string(), &salvageInfo);

    const std::string out = Path("salvaged.rjl").string();
    const Result result = Rj({"check", Path("damaged.rjl").string(), "--salvage", out});
    // Still 1 although the salvage worked: the exit code speaks of the journal that was checked,
    // not of the new one.
    EXPECT_EQ(result.exit, 1) << result.err;
    JournalLoadInfo info;
    // Loaded without the salvage flag, so the new file has to be readable as an ordinary journal
    // and carry its own end mark.
    const RunJournal reread = RunJournal::LoadJournal(out, &info);
    EXPECT_TRUE(info.ended_cleanly);
    EXPECT_EQ(reread.GetItemCount(), salvaged.GetItemCount());
    EXPECT_EQ(TextForm(reread, LogItem::INFO), TextForm(salvaged, LogItem::INFO));
    EXPECT_EQ(Rj({"check", out}).exit, 0);

    // An existing file is never overwritten.
    const Result again = Rj({"check", Path("damaged.rjl").string(), "--salvage", out});
    EXPECT_EQ(again.exit, 2);
    EXPECT_NE(again.err.find(out), std::string::npos) << again.err;
}

TEST_F(RjCommand, ReadingCommandsNameTheFileAndSayWhatIsWrong) {
    std::ofstream(Path("text.rjl")) << "not a journal\n";
    fs::create_directory(Path("folder.rjl"));
    // Nobody ever opens this FIFO for writing, so a command that simply opened it for reading
    // would wait forever.
    ASSERT_EQ(mkfifo(Path("fifo.rjl").c_str(), 0600), 0);
    const struct {
        std::string file;
        std::string says;
    } files[] = {
        {Path("text.rjl").string(), "not a journal (no journal header)\n"},
        {Path("missing.rjl").string(), ": no such file or directory\n"},
        {Path("folder.rjl").string(), ": is a directory\n"},
        {Path("fifo.rjl").string(), ": not a regular file\n"}, // and it does not block
    };
    // Each reading command meets each bad file, so all of them have to share the same wording and
    // the same exit code.
    for (const std::string command :
         {"text", "tree", "stats", "html", "json", "junit", "otlp", "trace", "check", "follow"}) {
        for (const auto& f : files) {
            if (command == "follow" && f.file == Path("missing.rjl").string())
                continue; // follow waits for it
            SCOPED_TRACE(command + " " + f.file);
            const Result result = Rj({command, f.file});
            EXPECT_EQ(result.exit, 2);
            EXPECT_EQ(result.out, "");
            // rfind with position 0 matches only at the very start, so the message has to begin
            // with the tool's name and the path.
            EXPECT_EQ(result.err.rfind("rj: " + f.file + ": ", 0), 0u) << result.err;
            EXPECT_NE(result.err.find(f.says), std::string::npos) << result.err;
            // Salvage cannot help a file that never was a journal.
            EXPECT_EQ(result.err.find("salvage"), std::string::npos) << result.err;
        }
    }
    // A missing argument is a usage error with its own exit code, 64, apart from the 2 for a file
    // that cannot be read.
    const Result usage = Rj({"text"});
    EXPECT_EQ(usage.exit, 64);
    EXPECT_NE(usage.err.find("FILE"), std::string::npos) << usage.err;
}

TEST_F(RjCommand, ACutShortJournalIsShownWithANote) {
    RunJournal report("Night batch");
    const std::string bytes = ReadFile(ExampleJournal(report));
    // The three bytes lost belong to the end mark, so every item survives and the text below is
    // the same as for the whole journal.
    std::ofstream(Path("torn.rjl"), std::ios::binary) << bytes.substr(0, bytes.size() - 3);
    const Result result = Rj({"text", Path("torn.rjl").string()});
    EXPECT_EQ(result.exit, 0);
    EXPECT_EQ(result.out, TextForm(report, LogItem::INFO));
    // The note goes to standard error, so standard output holds nothing but the text, and the exit
    // code stays 0.
    EXPECT_NE(result.err.find("no end mark"), std::string::npos) << result.err;
}

TEST_F(RjCommand, TreeShowsCountsDurationsAndColourOnlyWhenWanted) {
    RunJournal report("Night batch");
    const std::string journal = ExampleJournal(report).string();
    const Result plain = Rj({"tree", journal});
    EXPECT_EQ(plain.exit, 0);
    // The tool's output is captured here and is no terminal, so without --color it must hold no
    // escape sequence.
    EXPECT_EQ(plain.out.find('\033'), std::string::npos) << "no colour into a pipe";
    std::istringstream lines(plain.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    // One line for the root and one for each of the seven items.
    ASSERT_EQ(got.size(), 8u) << plain.out;
    // Only the start of the line is compared, because the duration after it differs from run to
    // run.
    EXPECT_EQ(got[0].rfind("Night batch  [1 error, 1 warning]  ", 0), 0u) << got[0];
    for (const std::string& line : got)
        EXPECT_NE(line.back(), ' ') << "no trailing blank: " << line;
    EXPECT_EQ(got[1].rfind("\xe2\x94\x9c\xe2\x94\x80 ACTIVITY Import  [1 warning]  ", 0), 0u)
        << got[1];
    // Can be compared whole, since a message shows no duration. The file and the activity above it
    // both have later siblings, so their lines run on down the left side.
    EXPECT_EQ(
        got[3],
        "\xe2\x94\x82  \xe2\x94\x82  \xe2\x94\x94\xe2\x94\x80 WARNING Seam allowance missing");
    // Begins with blanks because the model above it is the last branch of the root. The item began
    // and ended at the same instant, hence exactly 0 ns. Unlike the text form, the tree prints the
    // name of this type.
    EXPECT_EQ(got[6], "   \xe2\x94\x9c\xe2\x94\x80 NOTCH_TABLE NT-3  0 ns");
    EXPECT_EQ(got[7], "   \xe2\x94\x94\xe2\x94\x80 FATAL Rule table not found");

    // Leaves the same six items as the filtered text form: only the INFO message and the notch
    // table go.
    const Result warning = Rj({"tree", journal, "--min", "warning"});
    EXPECT_EQ(std::count(warning.out.begin(), warning.out.end(), '\n'), 6);

    const Result always = Rj({"tree", journal, "--color", "always"});
    // The colour wraps the status word alone and is reset before the description.
    EXPECT_NE(always.out.find("\033[1;31mFATAL\033[0m Rule table not found"), std::string::npos);
    EXPECT_EQ(Rj({"tree", journal, "--color", "never"}).out, plain.out);
}

TEST_F(RjCommand, StatsCountsTypesAndStatusesAndSaysHowTheJournalEnded) {
    RunJournal report("Night batch");
    const std::string journal = ExampleJournal(report).string();
    const Result result = Rj({"stats", journal});
    EXPECT_EQ(result.exit, 0) << result.err;
    // The first four figures of a row add up to the fifth: 1 + 1 + 1 + 0 = 3 messages and 2 + 3 +
    // 2 + 0 = 7 items. The rows count rolled-up statuses, so the model is among the FATAL ones,
    // while the totals line counts only the one error and the one warning that were reported.
    for (const char* expected :
         {"ended cleanly", "Totals    7 items, 1 error, 1 warning, status FATAL",
          "  MESSAGE                 1          1          1          0          3        0",
          "  MODEL                   0          0          1          0          1        0",
          "  all                     2          3          2          0          7        0",
          "Slowest items of each type", "  ACTIVITY "}) {
        EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
    }

    const std::string bytes = ReadFile(journal);
    std::ofstream(Path("torn.rjl"), std::ios::binary) << bytes.substr(0, bytes.size() - 3);
    // Stats still prints its figures for a torn journal and says so in the output itself, not only
    // on standard error.
    EXPECT_NE(Rj({"stats", Path("torn.rjl").string()}).out.find("CUT SHORT"), std::string::npos);
}

TEST_F(RjCommand, HtmlWritesOneSelfContainedPage) {
    // The angle brackets in the title have to come out escaped, or a browser would take them for a
    // tag.
    RunJournal report("Night <batch>");
    const std::string journal = ExampleJournal(report).string();
    const Result result = Rj({"html", journal});
    EXPECT_EQ(result.exit, 0) << result.err;
    // Without -o the page is written to example.html.
    const std::string page = ReadFile(Path("example.html"));
    EXPECT_NE(page.find("<title>Night &lt;batch&gt;</title>"), std::string::npos);
    // This policy forbids the page to load anything from elsewhere; the search below shows that it
    // does not refer to anything either.
    EXPECT_NE(page.find("Content-Security-Policy\" content=\"default-src 'none'"),
              std::string::npos);
    EXPECT_NE(page.find("\"journal\":true,\"endedCleanly\":true"), std::string::npos);
    for (const char* remote : {"http:", "https:", "src=", "href="})
        EXPECT_EQ(page.find(remote), std::string::npos) << remote;

    // -o names the page; - writes it to standard output; the journal itself is refused.
    EXPECT_EQ(Rj({"html", journal, "-o", Path("other.html").string()}).exit, 0);
    EXPECT_EQ(ReadFile(Path("other.html")).size(), page.size());
    EXPECT_EQ(Rj({"html", journal, "-o", "-"}).out.size(), page.size());
    // Naming the journal as the page is treated as a usage error, and loading it afterwards proves
    // that it was not overwritten.
    const Result self = Rj({"html", journal, "-o", journal});
    EXPECT_EQ(self.exit, 64);
    JournalLoadInfo info;
    EXPECT_NO_THROW(RunJournal::LoadJournal(journal, &info));
    EXPECT_TRUE(info.ended_cleanly);
}

TEST_F(RjCommand, FollowPrintsEachItemAsTheHostAddsItAndStopsAtTheEndMark) {
    const std::string journal = Path("live.rjl").string();
    RunJournal report("Live batch");
    report.StartJournal(journal);
    // Comes before the follower starts, so that the root's line is already in the file for it to
    // find.
    report.SyncJournal();
    // popen hands the command to a shell, so both paths are quoted.
    const std::string command = Quote(RJ_TOOL_PATH) + " follow --interval 20 " + Quote(journal);
    FILE* follow = popen(command.c_str(), "r");
    ASSERT_NE(follow, nullptr);
    char line[4096];
    // Blocks until the follower has printed a full line, and returns "<eof>" once it has closed
    // its output. A follower that held lines back in a buffer would leave the test waiting here.
    const auto next = [&] {
        return std::fgets(line, sizeof line, follow) ? std::string(line) : "<eof>";
    };
    EXPECT_EQ(next(), "Live batch \n");

    // Each line shows up while the host is still writing: the next step waits for it.
    report.OpenItem("Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    EXPECT_EQ(next(), "    ACTIVITY: Import \n");
    report.OpenItem("shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::SAVED);
    EXPECT_EQ(next(), "        FILE: shirt.dat (SAVED) \n");
    // Two items are added before anything is read, so the follower must print both, in order.
    // Closing the file in between prints no line but puts the next message one level higher.
    report.Warning("Seam allowance missing", LogItem::FILE);
    report.CloseItem();
    report.Info("1 file read", LogItem::ACTIVITY);
    EXPECT_EQ(next(), "            WARNING: Seam allowance missing \n");
    EXPECT_EQ(next(), "        INFO: 1 file read \n");
    // Writes the end mark, which is the follower's signal to finish; without it the follower would
    // go on waiting for more items.
    report.StopJournal();
    EXPECT_EQ(next(), "<eof>");
    // pclose waits for the process and returns its wait status, which has to be taken apart with
    // the macros to get the exit code.
    const int status = pclose(follow);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace

// No command writes its output over its input: replacing a journal that a
// host may still be writing would kill the host or lose the journal. Each
// is refused before anything is written, and the input stays as it was.
TEST_F(RjCommand, NoCommandWritesItsOutputOverItsInput) {
    RunJournal report("Night batch");
    const std::string journal = ExampleJournal(report).string();
    const std::string bytes = ReadFile(journal);
    const fs::path link = Path("link.rjl");
    // A comparison of path names alone would miss this case, since the link has another name but
    // leads to the same file.
    fs::create_symlink(journal, link);
    // Covers each command here that takes -o, with diff given the journal as both of its inputs.
    const std::vector<std::vector<std::string>> cases = {
        {"json", journal, "-o", journal},       {"junit", journal, "-o", journal},
        {"otlp", journal, "-o", journal},       {"trace", journal, "-o", journal},
        {"html", journal, "-o", journal},       {"diff", journal, journal, "-o", journal},
        {"json", journal, "-o", link.string()}, // the same file through a link
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " -o " + args.back());
        const Result result = Rj(args);
        EXPECT_EQ(64, result.exit) << result.err;
        EXPECT_NE(result.err.find("is the input file"), std::string::npos) << result.err;
        // Compares the whole content, because a file that was truncated or rewritten could still
        // exist under the same name.
        EXPECT_EQ(bytes, ReadFile(journal));
    }
}

// A FIFO given as the input is refused at once instead of waiting for a
// writer; a command that blocked is ended by `timeout` (exit 124).
TEST_F(RjCommand, AFifoAsTheInputIsRefusedWithoutWaiting) {
    const std::string fifo = Path("fifo.rjl").string();
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    for (const char* command : {"text", "check", "json", "tree", "stats"}) {
        SCOPED_TRACE(command);
        // The second argument is put in front of the tool's command line, so a command that hangs
        // fails with 124 instead of stopping the whole test run.
        const Result result = Rj({command, fifo}, "timeout 20");
        EXPECT_EQ(2, result.exit) << result.err;
        EXPECT_NE(result.err.find("regular file"), std::string::npos) << result.err;
    }
}
