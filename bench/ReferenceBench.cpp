// The reference walks, which scan the whole item array for every visited
// item, on the same reports as the library's walks, at the sizes where they
// finish in reasonable time; the speed-up is the ratio of the two timings.
#include "bench/Counters.h"
#include "bench/JobTrees.h"
#include "reference/ReferenceWalks.h"

namespace {

void BM_ReferenceRefresh(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    LogItem& root = JobTree(items).GetItem(-1);
    for (auto _ : state) {
        reference::Refresh(root);
        benchmark::ClobberMemory();
    }
    CountItems(state, items);
}

void BM_ReferenceTextForm(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    LogItem& root = JobTree(items).GetItem(-1);
    for (auto _ : state) {
        CString text;
        reference::TextForm(root, text, LogItem::INFO, 0);
        benchmark::DoNotOptimize(text.GetLength());
    }
    CountItems(state, items);
}

void BM_ReferenceOMVersion(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    RunJournal& report = JobTree(items);
    for (auto _ : state) {
        RunJournal out;
        reference::CreateOMVersion(report, out);
        benchmark::DoNotOptimize(out.GetItemCount());
    }
    CountItems(state, items);
}

void BM_ReferenceExport(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    RunJournal& report = JobTree(items);
    for (auto _ : state) {
        reference::Export exported = reference::MakeExport(report);
        benchmark::DoNotOptimize(exported.count);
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
