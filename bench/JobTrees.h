// The typical job reports the walk benchmarks run on, one per size, each
// built once through the logging path and rolled up once, then kept for the
// whole run so that no timed loop pays for building one.
#pragma once

#include "report/RunJournal.h"

#include <cstdint>
#include <vector>

// The item counts every walk is timed at.
const std::vector<std::int64_t>& WalkSizes();

// The report of `items` items; built on first use.
RunJournal& JobTree(int items);
