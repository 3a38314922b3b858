// The counters every benchmark reports: items (or messages) handled per
// second, and how many one iteration handles.
#pragma once

#include <benchmark/benchmark.h>

inline void CountItems(benchmark::State& state, int perIteration) {
    state.SetItemsProcessed(state.iterations() * perIteration);
    state.counters["items"] = perIteration;
}
