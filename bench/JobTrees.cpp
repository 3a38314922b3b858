/*
 * Builds the typical job's report on the first request for an item count and keeps it in a
 * function-local map, so later callers share that same, modifiable report.
 */
#include "bench/JobTrees.h"

#include "bench/JobScript.h"

#include <map>
#include <memory>

const std::vector<std::int64_t>& WalkSizes() {
    static const std::vector<std::int64_t> sizes{1000, 10000, 100000, 1000000};
    return sizes;
}

RunJournal& JobTree(int items) {
    static std::map<int, std::unique_ptr<RunJournal>> trees;
    std::unique_ptr<RunJournal>& tree = trees[items];
    if (!tree) {
        tree = std::make_unique<RunJournal>("Nightly job");
        Replay(MakeJobScript(items, TextLength::TYPICAL), *tree);
        tree->GetItem(-1).Refresh();
    }
    return *tree;
}
