// The reference model's walks, which scan the whole item array for every
// visited item, on the same reports as the library's walks, at the sizes
// where they finish in reasonable time; the speed-up is the ratio of the two
// timings.
#include "bench/Counters.h"
#include "bench/JobTrees.h"
#include "oracle/ReportModel.h"

namespace {

void BM_ReferenceRefresh(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    ReportState report = StateOf(JobTree(items));
    for (auto _ : state) {
        ExpectRefresh(report, report.root, -1);
        benchmark::ClobberMemory();
    }
    CountItems(state, items);
}

void BM_ReferenceTextForm(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const ReportState report = StateOf(JobTree(items));
    for (auto _ : state) {
        const std::string text = ExpectTextForm(report, report.root, -1, LogItem::INFO, 0);
        benchmark::DoNotOptimize(text.size());
    }
    CountItems(state, items);
}

void BM_ReferenceOMVersion(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const ReportState report = StateOf(JobTree(items));
    for (auto _ : state) {
        ReportState out = EmptyReportState(report.root.report, "");
        ActiveReport active = nullptr;
        ExpectOMVersion(report, out, active);
        benchmark::DoNotOptimize(out.items.size());
    }
    CountItems(state, items);
}

void BM_ReferenceExport(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const ReportState report = StateOf(JobTree(items));
    for (auto _ : state) {
        const ExportState exported = ExpectExport(report);
        benchmark::DoNotOptimize(exported.records.size());
    }
    CountItems(state, items);
}

void SmallSizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReferenceRefresh)->Apply(SmallSizes);
// One pass at 100,000 items takes about a minute; once is enough.
BENCHMARK(BM_ReferenceRefresh)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceTextForm)->Apply(SmallSizes);
BENCHMARK(BM_ReferenceOMVersion)->Apply(SmallSizes);
BENCHMARK(BM_ReferenceExport)->Apply(SmallSizes);

} // namespace
