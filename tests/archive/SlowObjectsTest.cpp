// The slow query's one pass: objects' times per run, ranked by their
// average, each with its longest run.
#include "archive/detail/SlowObjects.h"
#include "archive/detail/ArchiveStore.h"

#include <gtest/gtest.h>

#include <limits>

using namespace runjournal::archive;

namespace {

struct Ranked {
    std::string path;
    std::int64_t runs, average, max, slowest;
    bool operator==(const Ranked& o) const {
        return path == o.path && runs == o.runs && average == o.average && max == o.max &&
               slowest == o.slowest;
    }
};

std::vector<Ranked> Rows(const ResultTable& table) {
    std::vector<Ranked> rows;
    for (const std::vector<Value>& row : table.rows)
        rows.push_back({row[0].text, row[1].number, row[2].number, row[3].number, row[4].number});
    return rows;
}

} // namespace

TEST(SlowObjectsTest, RanksByAverageWithTheLongestRun) {
    SlowObjects slow;
    // Runs in no particular order of their ids, a negative one among them;
    // object 2 as long in runs 7 and -3 (the tie goes to the greater signed
    // id, 7), objects 4 and 5 of the same average (by path), object 3 with
    // no path (left out).
    const std::int64_t rows[][3] = {{7, 1, 15}, {7, 2, 50},  {-3, 2, 50}, {-3, 1, 40},
                                    {5, 1, 1},  {5, 3, 999}, {9, 5, 30},  {9, 4, 30}};
    for (const auto& row : rows)
        slow.Add(row[0], row[1], row[2]);
    const std::unordered_map<std::int64_t, std::string> paths = {
        {1, "FILE a"}, {2, "FILE b"}, {4, "FILE A"}, {5, "FILE B"}};
    const std::vector<Ranked> all = {{"FILE b", 2, 50, 50, 7},
                                     {"FILE A", 1, 30, 30, 9},
                                     {"FILE B", 1, 30, 30, 9},
                                     {"FILE a", 3, 18, 40, -3}};
    EXPECT_EQ(Rows(slow.Ranked(paths, 10)), all);
    EXPECT_EQ(Rows(slow.Ranked(paths, 2)), std::vector<Ranked>(all.begin(), all.begin() + 2));
    EXPECT_TRUE(SlowObjects().Ranked(paths, 10).rows.empty());
}

TEST(SlowObjectsTest, ASumBeyond64BitsIsAnError) {
    SlowObjects slow;
    slow.Add(1, 1, std::numeric_limits<std::int64_t>::max());
    EXPECT_THROW(slow.Add(2, 1, 1), ArchiveError);
}
