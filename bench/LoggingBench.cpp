// The logging path against spdlog, single-threaded, with the same texts, and
// once more with the report hooked, which takes its lock on every step: the
// report records every step of the typical job script (OpenItem, Info,
// Warning, Error, CloseItem); spdlog logs every text once, into a ring
// buffer large enough to keep them all, and into a sink that drops them.
// Building the receiver and tearing it down are not timed, except in the
// ring buffer's second run.
#include "bench/Counters.h"
#include "bench/JobScript.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <map>
#include <memory>
#include <optional>

namespace {

// The script of `messages` recorded items; made once per size.
const std::vector<JobStep>& Script(int messages) {
    static std::map<int, std::vector<JobStep>> scripts;
    std::vector<JobStep>& script = scripts[messages];
    if (script.empty())
        script = MakeJobScript(messages, TextLength::TYPICAL);
    return script;
}

spdlog::level::level_enum LevelOf(LogItem::Status status) {
    switch (status) {
    case LogItem::FATAL:
        return spdlog::level::err;
    case LogItem::WARNING:
        return spdlog::level::warn;
    default:
        return spdlog::level::info;
    }
}

// Logs the text of every step that records an item: as many messages as
// the report records items.
void LogScript(const std::vector<JobStep>& script, spdlog::logger& logger) {
    for (const JobStep& step : script) {
        if (step.kind == JobStep::OPEN)
            logger.info(step.text);
        else if (step.kind == JobStep::MESSAGE)
            logger.log(LevelOf(step.status), step.text);
    }
}

// With `hooked` the report listens to the companion library, which reports
// nothing: each operation then takes the report's lock, uncontended.
template <bool hooked> void BM_LogRunJournal(benchmark::State& state) {
    const int messages = static_cast<int>(state.range(0));
    const std::vector<JobStep>& script = Script(messages);
    std::optional<RunJournal> report;
    for (auto _ : state) {
        state.PauseTiming();
        report.reset();
        report.emplace("Nightly job");
        report->HookToTesselDll(hooked);
        state.ResumeTiming();
        Replay(script, *report);
    }
    if (report->GetItemCount() != messages)
        state.SkipWithError("the report recorded another number of items");
    CountItems(state, messages);
}

template <typename Sink> std::shared_ptr<Sink> MakeSink(int messages);
template <> std::shared_ptr<spdlog::sinks::ringbuffer_sink_st> MakeSink(int messages) {
    return std::make_shared<spdlog::sinks::ringbuffer_sink_st>(static_cast<std::size_t>(messages));
}
template <> std::shared_ptr<spdlog::sinks::null_sink_st> MakeSink(int) {
    return std::make_shared<spdlog::sinks::null_sink_st>();
}

// With `timeSetup` the sink is built inside the timed region: for the ring
// buffer that is the allocation of all its slots, which the report, growing
// as it records, pays inside the timed region too.
template <typename Sink, bool timeSetup> void BM_LogSpdlog(benchmark::State& state) {
    const int messages = static_cast<int>(state.range(0));
    const std::vector<JobStep>& script = Script(messages);
    std::shared_ptr<Sink> sink;
    std::optional<spdlog::logger> logger;
    auto build = [&] {
        sink = MakeSink<Sink>(messages);
        logger.emplace("job", sink);
    };
    for (auto _ : state) {
        state.PauseTiming();
        logger.reset();
        sink.reset();
        if (!timeSetup)
            build();
        state.ResumeTiming();
        if (timeSetup)
            build();
        LogScript(script, *logger);
    }
    CountItems(state, messages);
}

void LogSizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_LogRunJournal, false)->Name("BM_LogRunJournal")->Apply(LogSizes);
BENCHMARK_TEMPLATE(BM_LogRunJournal, true)->Name("BM_LogRunJournalHooked")->Apply(LogSizes);
BENCHMARK_TEMPLATE(BM_LogSpdlog, spdlog::sinks::ringbuffer_sink_st, false)
    ->Name("BM_LogSpdlogRingBuffer")
    ->Apply(LogSizes);
BENCHMARK_TEMPLATE(BM_LogSpdlog, spdlog::sinks::ringbuffer_sink_st, true)
    ->Name("BM_LogSpdlogRingBufferWithAlloc")
    ->Apply(LogSizes);
BENCHMARK_TEMPLATE(BM_LogSpdlog, spdlog::sinks::null_sink_st, false)
    ->Name("BM_LogSpdlogNullSink")
    ->Apply(LogSizes);

} // namespace
