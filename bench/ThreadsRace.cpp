// Setters and threads, in paired rounds (bench/PairedRuns.h): a setter on an
// item of a report with and without a journal, and the typical job logged
// into journaled reports by one thread against eight threads with a report
// each. Prints a table and the machine's load; `./run bench` runs it.
#include "bench/JobScript.h"
#include "bench/PairedRuns.h"

#include "report/RunJournal.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct BenchDir {
    std::string path;
    BenchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "rj-threads-race-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path = pattern;
    }
    ~BenchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

double Load() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// SetStatus on the items of a report of `items` items, `calls` times,
// alternating between two statuses so that every call changes a value.
void RaceSetters(int items, int calls, int rounds, const BenchDir& dir) {
    std::optional<RunJournal> plain, journaled;
    int file = 0;
    auto build = [&](std::optional<RunJournal>& report, bool journal) {
        report.emplace("setters");
        for (int i = 0; i < items; ++i)
            report->AddItem("item " + std::to_string(i), LogItem::ACTIVITY, LogItem::INFO,
                            LogItem::NONE);
        if (journal)
            report->StartJournal(dir.path + "/setters-" + std::to_string(file++) + ".rj");
    };
    auto set = [&](RunJournal& report) {
        for (int c = 0; c < calls; ++c)
            report.GetItem(c % items).SetStatus(c / items % 2 ? LogItem::INFO : LogItem::WARNING);
    };
    const std::vector<Contender> contenders = {
        {"SetStatus", [&] { build(plain, false); }, [&] { set(*plain); }, [&] { plain.reset(); }},
        {"SetStatus, journaled", [&] { build(journaled, true); }, [&] { set(*journaled); },
         [&] { journaled.reset(); }},
    };
    const RoundTimes times = RunPaired(contenders, rounds);
    std::printf("| setter | ns per call | load |\n|---|---:|---:|\n");
    for (const Contender& c : contenders)
        std::printf("| %s | %.1f | %.1f |\n", c.name.c_str(),
                    Median(times.at(c.name)) * 1e9 / calls, Load());
    const RatioSummary ratio = RatioOf(times, "SetStatus, journaled", "SetStatus");
    std::printf("\njournaled ÷ plain: %.2fx (%.2f-%.2f)\n\n", ratio.median, ratio.min, ratio.max);
}

// The job of `messages` messages logged into `threads` journaled reports at
// once, one thread each.
void RaceThreads(int messages, int rounds, const BenchDir& dir) {
    const std::vector<JobStep> script = MakeJobScript(messages, TextLength::TYPICAL);
    std::vector<std::unique_ptr<RunJournal>> reports;
    int file = 0;
    auto setup = [&](int threads, bool journal) {
        reports.clear();
        for (int t = 0; t < threads; ++t) {
            reports.push_back(std::make_unique<RunJournal>("job"));
            if (journal)
                reports.back()->StartJournal(dir.path + "/job-" + std::to_string(file++) + ".rj");
        }
    };
    auto run = [&] {
        std::vector<std::thread> workers;
        for (auto& report : reports)
            workers.emplace_back([&script, &report] { Replay(script, *report); });
        for (std::thread& worker : workers)
            worker.join();
    };
    auto teardown = [&] { reports.clear(); };
    std::vector<Contender> contenders;
    for (const bool journal : {false, true})
        for (const int threads : {1, 8})
            contenders.push_back({std::string(journal ? "journaled, " : "plain, ") +
                                      std::to_string(threads) + " thread" +
                                      (threads > 1 ? "s" : ""),
                                  [=] { setup(threads, journal); }, run, teardown});
    const RoundTimes times = RunPaired(contenders, rounds);
    std::printf("| %d messages a report | seconds (median) | load |\n|---|---:|---:|\n", messages);
    for (const Contender& c : contenders)
        std::printf("| %s | %.3f | %.1f |\n", c.name.c_str(), Median(times.at(c.name)), Load());
    for (const char* kind : {"plain", "journaled"}) {
        const std::string one = std::string(kind) + ", 1 thread";
        const std::string eight = std::string(kind) + ", 8 threads";
        const RatioSummary ratio = RatioOf(times, one, eight);
        std::printf("\n%s: 8 reports on 8 threads give %.2fx (%.2f-%.2f) the throughput of one",
                    kind, 8 * ratio.median, 8 * ratio.min, 8 * ratio.max);
    }
    std::printf("\n\n");
}

} // namespace

// Arguments: the messages of each report in the threads race (default
// 1,000,000) and the rounds (default 5).
int main(int argc, char** argv) {
    const int messages = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const BenchDir dir;
    std::printf("Setters on a report of 100,000 items (%d rounds):\n\n", rounds);
    RaceSetters(100000, 2000000, rounds, dir);
    std::printf("Reports on threads (%d rounds):\n\n", rounds);
    RaceThreads(messages, rounds, dir);
    return 0;
}
