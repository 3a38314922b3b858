// Whole-tree walks over the typical job report at every size: one plain read
// pass over the item array as the baseline, the roll-up, the text form, the
// OM version and the export.
#include "bench/Counters.h"
#include "bench/JobTrees.h"

#include "views/NetRecords.h"

namespace {

// Reads every item once through the public look-up, as a host would.
void BM_ReadPass(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    RunJournal& report = JobTree(items);
    for (auto _ : state) {
        long long statusSum = 0;
        for (int i = 0; i < items; ++i)
            statusSum += report.GetItem(i).GetStatus();
        benchmark::DoNotOptimize(statusSum);
    }
    CountItems(state, items);
}

void BM_Refresh(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    LogItem& root = JobTree(items).GetItem(-1);
    for (auto _ : state) {
        root.Refresh();
        benchmark::ClobberMemory();
    }
    CountItems(state, items);
}

void BM_TextForm(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    LogItem& root = JobTree(items).GetItem(-1);
    for (auto _ : state) {
        CString text;
        root.GetTextForm(text, LogItem::INFO, 0);
        benchmark::DoNotOptimize(text.GetLength());
    }
    CountItems(state, items);
}

void BM_OMVersion(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    RunJournal& report = JobTree(items);
    int omItems = 0;
    for (auto _ : state) {
        RunJournal out;
        report.CreateOMVersion(out);
        omItems = out.GetItemCount();
        benchmark::DoNotOptimize(omItems);
    }
    CountItems(state, items);
    state.counters["om_items"] = omItems;
}

void BM_Export(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    RunJournal& report = JobTree(items);
    int records = 0;
    for (auto _ : state) {
        _NET_RunJournal exported(report);
        records = exported.m_ItemCount;
        benchmark::DoNotOptimize(records);
    }
    CountItems(state, items);
    state.counters["records"] = records;
}

void AtEverySize(benchmark::internal::Benchmark* bench) {
    for (std::int64_t items : WalkSizes())
        bench->Arg(items);
    bench->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadPass)->Apply(AtEverySize);
BENCHMARK(BM_Refresh)->Apply(AtEverySize);
BENCHMARK(BM_TextForm)->Apply(AtEverySize);
BENCHMARK(BM_OMVersion)->Apply(AtEverySize);
BENCHMARK(BM_Export)->Apply(AtEverySize);

} // namespace
