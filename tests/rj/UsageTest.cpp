// rj as people use it: the same report from every reading command, the CI
// gate, journalctl's ways of picking items, the runs in a folder, messages
// that help, and the completion generated from the command definitions.
#include "RjCommandFixture.h"
#include "formats/Exports.h"
#include "report/detail/LogItemAccess.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <unistd.h>

namespace {

class RjUsage : public RjCommand {
protected:
    // A run whose host died before Refresh: a FATAL message under a file
    // that, as stored, still says INFO.
    fs::path CrashedJournal(const std::string& name) const {
        const fs::path path = Path(name);
        // The run is written in a child process so that it can really end without StopJournal.
        // Parents are named by position: -1 is the root, 0 is Import and 1 is shirt.dat, so the
        // FATAL message lies under the file and the WARNING beside it, under the activity.
        const pid_t host = fork();
        if (host == 0) {
            RunJournal report("Night batch");
            report.StartJournal(path.string());
            report.AddItem(-1, "Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
            report.AddItem(0, "shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE);
            report.AddItem(1, "Rule table not found", LogItem::MESSAGE, LogItem::FATAL,
                           LogItem::NONE);
            report.AddItem(0, "Seam allowance missing", LogItem::MESSAGE, LogItem::WARNING,
                           LogItem::NONE);
            // Must come before _exit, which runs no destructors and flushes no C++ streams: what
            // the journal is to hold has to be handed over by now.
            report.SyncJournal();
            _exit(0); // the host dies: no Refresh, no StopJournal
        }
        int status = 0;
        // Waiting makes sure that the journal has its final content before a test reads it. The
        // status check also catches a child that crashed before it reached _exit(0).
        waitpid(host, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return path;
    }
    // Writes the JSON form next to the journal, so crash.rjl gives crash.rjl.json, and returns
    // that path. A failed conversion is recorded as a test failure, but the path is returned all
    // the same.
    std::string JsonOf(const fs::path& journal) const {
        const Result result = Rj({"json", journal.string(), "-o", journal.string() + ".json"});
        EXPECT_EQ(result.exit, 0) << result.err;
        return journal.string() + ".json";
    }
};

TEST_F(RjUsage, EveryReadingCommandSeesTheSameRolledUpReportFromAJournalOrItsJson) {
    // The same four items as in CrashedJournal, with the same parents and statuses, so that the
    // roll-up is the only thing in which the two runs differ as stored.
    RunJournal clean("Night batch");
    clean.AddItem(-1, "Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
    clean.AddItem(0, "shirt.dat", LogItem::FILE, LogItem::INFO, LogItem::NONE);
    clean.AddItem(1, "Rule table not found", LogItem::MESSAGE, LogItem::FATAL, LogItem::NONE);
    clean.AddItem(0, "Seam allowance missing", LogItem::MESSAGE, LogItem::WARNING, LogItem::NONE);
    // Refresh runs before StartJournal, so this journal starts from statuses that are already
    // rolled up. The crashed run gets there only if rj rolls it up while reading.
    clean.GetItem(-1).Refresh();
    const fs::path cleanPath = Path("clean.rjl");
    clean.StartJournal(cleanPath.string());
    clean.StopJournal();
    const fs::path crash = CrashedJournal("crash.rjl");
    const std::string crashJson = JsonOf(crash);

    // The crashed run rolled up is the clean one: the diff sees no change of status.
    for (const std::string& now : {crash.string(), crashJson}) {
        const Result diff = Rj({"diff", cleanPath.string(), now});
        EXPECT_EQ(diff.exit, 0) << diff.out << diff.err;
        // This text would appear if the file shirt.dat were FATAL in the clean run but still read
        // with its stored INFO in the crashed one.
        EXPECT_EQ(diff.out.find("FATAL -> INFO"), std::string::npos) << diff.out;
    }
    // Text, tree and stats read the JSON form as they read the journal.
    for (const std::vector<std::string>& command : {std::vector<std::string>{"text"},
                                                    {"text", "--min", "fatal"},
                                                    {"tree"},
                                                    {"junit"},
                                                    {"trace"}}) {
        // Both runs get the same command and options and differ only in the file appended at the
        // end, so any difference in the output comes from the form of the report.
        std::vector<std::string> fromJournal = command, fromJson = command;
        fromJournal.push_back(crash.string());
        fromJson.push_back(crashJson);
        const Result a = Rj(fromJournal), b = Rj(fromJson);
        EXPECT_EQ(a.exit, 0) << a.err;
        EXPECT_EQ(b.exit, 0) << b.err;
        EXPECT_EQ(a.out, b.out) << command[0];
        // The note on the missing end mark is expected on standard error, which leaves standard
        // output equal for both forms. It is looked for only in the run that read the journal
        // itself.
        EXPECT_NE(a.err.find("no end mark"), std::string::npos) << a.err;
    }
    EXPECT_EQ(Rj({"text", crash.string()}).out,
              "Night batch \n    ACTIVITY: Import \n        FILE: shirt.dat \n"
              "            FATAL: Rule table not found \n"
              "        WARNING: Seam allowance missing \n");
    // follow shows a JSON report as it is and ends: it does not grow.
    const Result follow = Rj({"follow", "--from-start", crashJson});
    EXPECT_EQ(follow.exit, 0) << follow.err;
    EXPECT_EQ(follow.out, Rj({"text", crash.string()}).out);
    const Result stats = Rj({"stats", crashJson});
    EXPECT_EQ(stats.exit, 0) << stats.err;
    // The four items are the activity, the file and the two messages; the root is not counted. The
    // one error is the FATAL message: the file, FATAL by roll-up, does not add a second.
    EXPECT_NE(stats.out.find("Totals    4 items, 1 error, 1 warning, status FATAL"),
              std::string::npos)
        << stats.out;
    EXPECT_EQ(Rj({"html", crashJson, "-o", Path("page.html").string()}).exit, 0);
    EXPECT_TRUE(fs::exists(Path("page.html")));
    // json's own output, read back, is the same report.
    const Result again = Rj({"json", crashJson});
    // The text looked for is an item that counts an error below it and still says INFO, which is
    // how the file would look if its status had not been rolled up.
    EXPECT_EQ(again.out.find("\"status\":\"INFO\",\"status_value\":0,\"saved\":\"NONE\","
                             "\"saved_value\":0,\"errors\":1"),
              std::string::npos)
        << "the file is FATAL after the roll-up";
}

TEST_F(RjUsage, MessagesSayWhatIsWrongAndWhatHelps) {
    RunJournal report("Night batch");
    const std::string bytes = ReadFile(ExampleJournal(report));
    std::string damaged = bytes;
    // Changes a single byte, 'S' (0x53) to 0x09, and leaves the length as it was, so the journal
    // is damaged in its middle and not cut short. The description has to stand in the journal as
    // plain text for find to give a position.
    damaged[bytes.find("Seam allowance")] ^= 0x5a;
    // The stream is a temporary, so it is closed, and the file complete, at the end of this
    // statement, before rj is run.
    std::ofstream(Path("damaged.rjl"), std::ios::binary) << damaged;
    // Exit 64 is expected for a command line rj cannot accept, and 2 where a file cannot be read
    // or written. The file x of the usage cases is never created: the mistake has to be reported
    // from the arguments alone. Each text in says only has to occur somewhere in standard error.
    const struct {
        std::vector<std::string> args;
        int exit;
        std::string says;
    } cases[] = {
        // The salvage hint where salvage reads something.
        {{"text", Path("damaged.rjl").string()}, 2, "(rj check --salvage reads up to the damage)"},
        {{"txt", "x"}, 64, "rj: unknown command 'txt'; did you mean text?"},
        {{"stat", "x"}, 64, "did you mean stats?"},
        {{"foloww", "x"}, 64, "did you mean follow?"},
        {{"zzzzzz", "x"}, 64, "rj: unknown command 'zzzzzz'\n"},
        {{"text", "--min", "severe", "x"}, 64, "--min"},
        {{"text", "--since", "last tuesday", "x"}, 64, "rj: --since: not a time: last tuesday"},
        {{"check", "--format", "github", "x"}, 64, "--fail-on"},
        // A failed rename gives its errno, for the user's path.
        {{"json", Path("example.rjl").string(), "-o", m_Dir.string()},
         2,
         "rj: " + m_Dir.string() + ": cannot replace: is a directory\n"},
    };
    for (const auto& c : cases) {
        const Result result = Rj(c.args);
        EXPECT_EQ(result.exit, c.exit) << c.args[0] << ": " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.args[0] << ": " << result.err;
    }
}

TEST_F(RjUsage, CheckFailOnGatesCiRunsInEachFormat) {
    RunJournal report("Night batch");
    const std::string failing = ExampleJournal(report).string(); // a FATAL and a WARNING
    const fs::path warned = Path("warned.rjl");
    {
        RunJournal other("Day batch");
        other.StartJournal(warned.string());
        other.AddItem(-1, "Import", LogItem::ACTIVITY, LogItem::INFO, LogItem::NONE);
        // The comma and the colon are there for the github format below, where both characters are
        // also separators.
        other.AddItem(0, "Odd, but: fine", LogItem::MESSAGE, LogItem::WARNING, LogItem::NONE);
        other.StopJournal();
    }
    const std::string crash = CrashedJournal("crash.rjl").string();

    // The same journal is run against two limits: its WARNING is below fatal, so the gate passes
    // with 0 here, and reaches warning below, where it gives 1.
    EXPECT_EQ(Rj({"check", "--fail-on", "fatal", warned.string()}).exit, 0);
    // The gate reads the JSON form as well.
    const std::string warnedJson = JsonOf(warned);
    const Result fromJson = Rj({"check", "--fail-on", "warning", warnedJson});
    EXPECT_EQ(fromJson.exit, 1);
    // The two items are the activity Import and its message; the root is not counted.
    EXPECT_NE(fromJson.out.find(warnedJson + ": a report in JSON form, read whole: 2 items"),
              std::string::npos)
        << fromJson.out;
    EXPECT_NE(fromJson.out.find("  WARNING  ACTIVITY Import: Odd, but: fine\n"), std::string::npos)
        << fromJson.out;
    const Result gate = Rj({"check", "--fail-on", "warning", warned.string()});
    EXPECT_EQ(gate.exit, 1);
    EXPECT_NE(gate.out.find("  WARNING  ACTIVITY Import: Odd, but: fine\n"), std::string::npos)
        << gate.out;
    EXPECT_NE(gate.out.find(warned.string() + ": 0 errors, 1 warning, status WARNING: FAILED"),
              std::string::npos)
        << gate.out;

    // One journal that reaches the limit is enough for exit 1, yet each journal still gets its own
    // verdict: failing has a FATAL and fails, warned has only a WARNING, below error, and passes.
    const Result text = Rj({"check", "--fail-on", "error", failing, warned.string()});
    EXPECT_EQ(text.exit, 1);
    EXPECT_NE(text.out.find(failing + ": 1 error, 1 warning, status FATAL: FAILED"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find(warned.string() + ": 0 errors, 1 warning, status WARNING: passed"),
              std::string::npos)
        << text.out;

    const Result github =
        Rj({"check", "--fail-on", "warning", "--format", "github", failing, warned.string()});
    EXPECT_EQ(github.exit, 1);
    EXPECT_NE(
        github.out.find("::error file=" + failing + ",title=MODEL Blouse::Rule table not found\n"),
        std::string::npos)
        << github.out;
    // Properties escape ':' and ','.
    EXPECT_NE(github.out.find("::warning file=" + warned.string() +
                              ",title=ACTIVITY Import::Odd, but: fine\n"),
              std::string::npos)
        << github.out;

    // Three journals in one call, so that issues from different runs stand in one array. The
    // crashed run adds an issue of its own for not being whole, which gives 2 + 3 + 1 = 6.
    const Result gitlab = Rj(
        {"check", "--fail-on", "warning", "--format", "gitlab", failing, crash, warned.string()});
    EXPECT_EQ(gitlab.exit, 1);
    const nlohmann::json issues = nlohmann::json::parse(gitlab.out);
    // These two checks are ASSERTs because the code below goes through the array and indexes its
    // first two elements.
    ASSERT_TRUE(issues.is_array());
    // failing: 2 messages; crash: not whole, 2 messages; warned: 1.
    ASSERT_EQ(issues.size(), 6u) << gitlab.out;
    // A set drops duplicates, so it is as large as the array only if no two fingerprints are
    // equal. The texts "Rule table not found" and "Seam allowance missing" occur in both failing
    // and crash, so the message text alone would not be enough to tell the issues apart.
    std::set<std::string> fingerprints;
    for (const auto& issue : issues) {
        EXPECT_EQ(issue["check_name"], "runjournal");
        EXPECT_TRUE(issue["location"]["path"].is_string());
        EXPECT_EQ(issue["location"]["lines"]["begin"], 1);
        fingerprints.insert(issue["fingerprint"].get<std::string>());
    }
    EXPECT_EQ(fingerprints.size(), issues.size()) << "every fingerprint its own";
    // The first two issues belong to failing, the first journal named, in the order of its items.
    // A WARNING is expected as minor and a FATAL as major, and the description puts the path of
    // parents before the message.
    EXPECT_EQ(issues[0]["severity"], "minor");
    EXPECT_EQ(issues[0]["description"], "ACTIVITY Import / FILE shirt.dat: Seam allowance missing");
    EXPECT_EQ(issues[1]["severity"], "major");
    EXPECT_EQ(issues[1]["description"], "MODEL Blouse: Rule table not found");
    // Two separate processes read the same journal, so the output, fingerprints included, may not
    // depend on anything that changes from one process to the next, such as the time or a process
    // id.
    EXPECT_EQ(Rj({"check", "--fail-on", "warning", "--format", "gitlab", failing}).out,
              Rj({"check", "--fail-on", "warning", "--format", "gitlab", failing}).out)
        << "the same run gives the same fingerprints";

    const Result markdown =
        Rj({"check", "--fail-on", "fatal", "--format", "markdown", failing, warned.string()});
    EXPECT_EQ(markdown.exit, 1);
    // The table rows are matched only up to the cells that matter here: the row of warned ends
    // after its status, so how its journal end is worded is left open. With the limit at fatal,
    // the WARNING passes.
    for (const std::string& expected : std::vector<std::string>{
             std::string("| Journal | Result | Errors | Warnings | Status | Journal end |\n"),
             "| " + failing + " | **failed** | 1 | 1 | FATAL | whole, ended cleanly",
             "| " + warned.string() + " | passed | 0 | 1 | WARNING |",
             "| FATAL | MODEL Blouse | Rule table not found |\n"})
        EXPECT_NE(markdown.out.find(expected), std::string::npos) << expected << markdown.out;
}

TEST_F(RjUsage, TextAndFollowPickItemsAsJournalctlDoes) {
    RunJournal report("Night batch");
    const std::string journal = ExampleJournal(report).string();
    // The expected text is built in this process from the report itself, not by another run of rj,
    // so the cases compare the command with the library's own text form.
    const std::string all = TextForm(report, LogItem::INFO);
    std::vector<std::string> lines;
    {
        // getline drops the newline and it is put back, so the joined lines can be compared with
        // rj's output byte for byte.
        std::istringstream in(all);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line + "\n");
    }
    // An ASSERT, since the cases index up to lines[7]. The first line is the root and the other
    // seven are its items.
    ASSERT_EQ(lines.size(), 8u);
    // A count of 0 gives no output, and one larger than the report, such as 100 for 8 lines, gives
    // all of it and is no error. Where --min and -n stand together, the last line of what --min
    // leaves is expected. Each case needs at least two arguments, because the failure message
    // prints args[1].
    const struct {
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {{"-n", "2"}, lines[6] + lines[7]},
        {{"-n", "0"}, ""},
        {{"-n", "100"}, all},
        {{"--since", "-1h"}, all},
        // The root never ends: it lasts until now.
        {{"--since", "now", "--until", "2999-01-01"}, lines[0]},
        {{"--until", "2000-01-01"}, ""},
        {{"--min", "warning", "-n", "1"}, lines[7]},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"text", journal};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result result = Rj(args);
        EXPECT_EQ(result.exit, 0) << result.err;
        EXPECT_EQ(result.out, c.expected) << c.args[0] << " " << c.args[1];
    }
    // JSON Lines: one item a line, the same objects as rj json's "items".
    const Result json = Rj({"text", journal, "-o", "json", "--min", "warning"});
    EXPECT_EQ(json.exit, 0) << json.err;
    std::istringstream in(json.out);
    std::vector<std::string> descriptions;
    for (std::string line; std::getline(in, line);)
        descriptions.push_back(nlohmann::json::parse(line)["description"]);
    // The items above a picked message come out as well, each before what lies below it: Import
    // and shirt.dat before the WARNING, Blouse before the FATAL message. The root gives no line.
    const std::vector<std::string> expected{"Import", "shirt.dat", "Seam allowance missing",
                                            "Blouse", "Rule table not found"};
    EXPECT_EQ(descriptions, expected);
}

TEST_F(RjUsage, LongOutputOnATerminalGoesThroughThePagerNeverWhenPiped) {
    RunJournal report("Night batch");
    const std::string journal = ExampleJournal(report).string();
    // On a terminal (script gives rj one), with a pager that keeps what it reads.
    const auto onTerminal = [&](const std::string& command, const std::string& kept) {
        const std::string line =
            "PAGER=" + Quote("cat > " + Quote(kept)) + " " + Quote(RJ_TOOL_PATH) + " " + command;
        const std::string run = "script -qec " + Quote(line) + " /dev/null >/dev/null 2>&1";
        return std::system(run.c_str());
    };
    for (const std::string command : {"text", "tree", "stats"}) {
        SCOPED_TRACE(command);
        // Colour off, to compare with the tree piped.
        const std::string options = command == "tree" ? " --color never " : " ";
        const std::string kept = Path(command + ".paged").string();
        EXPECT_EQ(onTerminal(command + options + Quote(journal), kept), 0);
        // What reached the pager has to be exactly the piped output, with nothing lost and no
        // terminal codes added. The next check is needed because two empty outputs would be equal
        // too.
        EXPECT_EQ(ReadFile(kept), Rj({command, journal}).out);
        EXPECT_FALSE(ReadFile(kept).empty());
        // The pager's redirection creates its file as soon as the pager starts, even if nothing is
        // written to it. That the file does not exist therefore shows that no pager was started,
        // not just that it got no text.
        const std::string unpaged = Path(command + ".unpaged").string();
        EXPECT_EQ(onTerminal(command + options + "--no-pager " + Quote(journal), unpaged), 0);
        EXPECT_FALSE(fs::exists(unpaged));
    }
    // Piped: no pager.
    const std::string piped = Path("piped").string();
    // Rj reads through popen, so here standard output is a pipe. PAGER is set all the same, which
    // shows that the pipe and not a missing pager decides.
    EXPECT_EQ(Rj({"text", journal}, "PAGER=" + Quote("cat > " + Quote(piped))).exit, 0);
    EXPECT_FALSE(fs::exists(piped));
}

TEST_F(RjUsage, LsListsTheRunsInAFolderNewestFirst) {
    const fs::path runs = Path("runs");
    fs::create_directory(runs);
    std::vector<std::unique_ptr<RunJournal>> hosts; // the second still writes its journal
    // The first item is FATAL and the others are INFO, so 3 items give 1 error and 0 warnings.
    // With stop false the journal is synced but gets no end, which ls has to show as cut short
    // while the host still holds it open.
    const auto journal = [&](const std::string& name, int items, bool stop) {
        hosts.push_back(std::make_unique<RunJournal>("Run " + name));
        RunJournal& report = *hosts.back();
        report.StartJournal((runs / name).string());
        for (int i = 0; i < items; ++i)
            report.AddItem(-1, "step", LogItem::MESSAGE, i == 0 ? LogItem::FATAL : LogItem::INFO,
                           LogItem::NONE);
        if (stop)
            report.StopJournal();
        else
            report.SyncJournal();
    };
    journal("20261218T100000Z-1.rjl", 3, true);
    journal("20261218T110000Z-2.rjl", 1, false);
    // The two stray files are told apart by their ending: garbage.rjl is listed, though it cannot
    // be read, and notes.txt is left out.
    std::ofstream(runs / "garbage.rjl") << "not a journal";
    std::ofstream(runs / "notes.txt") << "not listed";
    const Result result = Rj({"ls", runs.string()});
    EXPECT_EQ(result.exit, 0) << result.err;
    std::istringstream in(result.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(in, line);)
        got.push_back(line);
    // One heading and three .rjl files make four lines; the ASSERT guards the indexing below.
    ASSERT_EQ(got.size(), 4u) << result.out;
    // rfind with position 0 can only match at the very start, so this tests how the line begins.
    EXPECT_EQ(got[0].rfind("START", 0), 0u);
    EXPECT_NE(got[0].find("DURATION  ITEMS  ERRORS  WARNINGS  STATUS  END"), std::string::npos)
        << got[0];
    // Newest first (the second was started later), the unreadable last.
    EXPECT_NE(got[1].find("Z "), std::string::npos) << got[1];
    EXPECT_NE(got[1].find("  cut short   20261218T110000Z-2.rjl"), std::string::npos) << got[1];
    EXPECT_NE(got[2].find("  clean       20261218T100000Z-1.rjl"), std::string::npos) << got[2];
    // The columns are items, errors, warnings and status, as in the heading: 3, 1, 0 and FATAL.
    EXPECT_NE(got[2].find("     3       1         0  FATAL"), std::string::npos) << got[2];
    EXPECT_NE(got[3].find("unreadable  garbage.rjl"), std::string::npos) << got[3];
    EXPECT_EQ(Rj({"ls", Path("nothing here").string()}).exit, 2);
}

TEST_F(RjUsage, CompletionAndManPageComeFromTheCommandDefinitions) {
    const Result bash = Rj({"completion", "bash"});
    ASSERT_EQ(bash.exit, 0) << bash.err;
    std::ofstream(Path("rj.bash")) << bash.out;
    // The completion bash offers after each command line.
    const auto complete = [&](const std::string& line) {
        const std::string script = "source " + Quote(Path("rj.bash").string()) + "; COMP_WORDS=(" +
                                   line +
                                   "); COMP_CWORD=$((${#COMP_WORDS[@]}-1));"
                                   " _rj; printf '%s\\n' \"${COMPREPLY[@]}\"";
        // Runs in the test's folder, so that names of files and folders are completed from there.
        // Errors are merged into the output, where they make the exact comparisons fail instead of
        // passing unseen.
        const std::string command =
            "cd " + Quote(m_Dir.string()) + " && bash -c " + Quote(script) + " 2>&1";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        pclose(pipe);
        return out;
    };
    EXPECT_EQ(complete("rj te"), "text\n");
    // The empty last word is what makes bash ask for the value of --min; with no prefix typed,
    // each value is offered. Without it the word being completed would be --min itself.
    EXPECT_EQ(complete("rj text --min ''"), "info\nwarning\nerror\nfatal\n");
    EXPECT_EQ(complete("rj check --format g"), "github\ngitlab\n");
    EXPECT_EQ(complete("rj follow --from"), "--from-start\n");
    EXPECT_EQ(complete("rj completion ''"), "bash\nzsh\n");
    // The folder also holds rj.bash and stderr.txt by now, but only this name begins with "run".
    fs::create_directory(Path("runs-folder"));
    EXPECT_EQ(complete("rj ls run"), "runs-folder\n");

    const Result zsh = Rj({"completion", "zsh"});
    EXPECT_EQ(zsh.exit, 0);
    EXPECT_EQ(zsh.out.rfind("#compdef rj\n", 0), 0u);
    EXPECT_NE(zsh.out.find("'--min[Leave out items below"), std::string::npos);
    EXPECT_NE(zsh.out.find(":(info warning error fatal)'"), std::string::npos);

    const Result man = Rj({"man"});
    EXPECT_EQ(man.exit, 0);
    // These are pieces of roff source: \fB and \fI switch to bold and italic, \fR goes back to
    // roman, and \- prints a minus sign, so an option such as --fail-on has to be looked for in
    // its escaped form.
    for (const std::string& expected :
         std::vector<std::string>{".TH RJ 1 ", ".SH COMMANDS\n",
                                  ".SS \"\\fBrj text\\fR \\fIFILE\\fR [\\fIoptions\\fR]\"",
                                  "\\fB\\-\\-fail\\-on\\fR \\fI{warning,error,fatal}\\fR",
                                  ".SH \"EXIT STATUS\"", "{date}\\-{pid}.rjl"})
        EXPECT_NE(man.out.find(expected), std::string::npos) << expected;
    // Every subcommand --help lists is in both.
    for (const std::string command : {"text", "tree", "stats", "check", "follow", "ls", "html",
                                      "json", "junit", "otlp", "trace", "import", "diff"}) {
        // The indent and the closing parenthesis match a branch of the script's case statement, so
        // a command's name that merely occurs in another word or in a help text does not count.
        EXPECT_NE(bash.out.find("    " + command + ")\n"), std::string::npos) << command;
        EXPECT_NE(man.out.find(".SS \"\\fBrj " + command + "\\fR"), std::string::npos) << command;
    }
}

} // namespace
