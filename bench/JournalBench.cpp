// The journal: logging the typical job with a journal attached (to set
// beside the same job without one and beside spdlog's ring buffer, in
// LoggingBench.cpp), loading a journal against reading its bytes once, and
// the journal's size against the items' texts, and the clock that stamps
// the items (compiled in: the library keeps it to itself). Starting and stopping the
// journal and making the report are not timed.
#include "bench/Counters.h"
#include "bench/JobScript.h"
#include "platform/WallClock.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::vector<JobStep>& Script(int items) {
    static std::map<int, std::vector<JobStep>> scripts;
    std::vector<JobStep>& script = scripts[items];
    if (script.empty())
        script = MakeJobScript(items, TextLength::TYPICAL);
    return script;
}

// A directory of the benchmark's own beside the build, removed at exit.
const std::string& BenchDir() {
    static const struct Dir {
        std::string path;
        Dir() {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "rj-journal-bench-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr)
                std::abort();
            path = pattern;
        }
        ~Dir() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } dir;
    return dir.path;
}

std::uint64_t TextBytes(const std::vector<JobStep>& script) {
    std::uint64_t bytes = 0;
    for (const JobStep& step : script) {
        if (step.kind != JobStep::CLOSE)
            bytes += step.text.size();
    }
    return bytes;
}

void BM_LogJournaled(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const std::vector<JobStep>& script = Script(items);
    const std::string path = BenchDir() + "/logging.rjl";
    std::optional<RunJournal> report;
    std::uintmax_t journalBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        report.reset();
        std::filesystem::remove(path);
        report.emplace("Nightly job");
        report->StartJournal(path);
        state.ResumeTiming();
        Replay(script, *report);
        state.PauseTiming();
        report->StopJournal();
        journalBytes = std::filesystem::file_size(path);
        state.ResumeTiming();
    }
    if (report->GetItemCount() != items || report->JournalError())
        state.SkipWithError("the journaled report recorded another number of items");
    CountItems(state, items);
    // The size goal: the file against the texts plus 24 bytes an item.
    state.counters["journal_bytes"] = static_cast<double>(journalBytes);
    state.counters["budget_bytes"] = 1.2 * static_cast<double>(TextBytes(script)) + 24.0 * items;
}

// The journal of a job of `items` items, written once.
const std::string& JournalOf(int items) {
    static std::map<int, std::string> paths;
    std::string& path = paths[items];
    if (path.empty()) {
        path = BenchDir() + "/load-" + std::to_string(items) + ".rjl";
        RunJournal report("Nightly job");
        report.StartJournal(path);
        Replay(Script(items), report);
    }
    return path;
}

void BM_LoadJournal(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const std::string& path = JournalOf(items);
    for (auto _ : state) {
        RunJournal report = RunJournal::LoadJournal(path);
        if (report.GetItemCount() != items)
            state.SkipWithError("the loaded report holds another number of items");
        state.PauseTiming();
        { RunJournal gone(std::move(report)); } // freeing the report is not timed
        state.ResumeTiming();
    }
    CountItems(state, items);
}

// Reading the same file's bytes once, into memory, with read().
void BM_ReadJournalBytes(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const std::string& path = JournalOf(items);
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        std::unique_ptr<char[]> bytes(new char[size]);
        const int fd = open(path.c_str(), O_RDONLY);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = read(fd, bytes.get() + done, size - done);
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        close(fd);
        if (done != size)
            state.SkipWithError("the file could not be read");
        benchmark::DoNotOptimize(bytes.get()[size / 2]);
    }
    CountItems(state, items);
}

// One reading of the clock that stamps items, against clock_gettime.
void BM_ItemClock(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(WallClockNow());
}

void BM_SystemClock(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(wallclock::SystemNow());
}

void JournalSizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ItemClock);
BENCHMARK(BM_SystemClock);
BENCHMARK(BM_LogJournaled)->Apply(JournalSizes);
BENCHMARK(BM_LoadJournal)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJournalBytes)->Arg(10000000)->Unit(benchmark::kMillisecond);

} // namespace
