/*
 * Runs the contenders and reduces their times to medians and ratios. RunPaired appends one time
 * per contender and round, so index r means the same round under every name; RatioOf relies on
 * that when it divides run by run. Progress dots go to stderr, leaving stdout to the JSON.
 */
#include "bench/PairedRuns.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

RoundTimes RunPaired(const std::vector<Contender>& contenders, int rounds) {
    RoundTimes times;
    const std::size_t n = contenders.size();
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < n; ++k) {
            // With three contenders, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0.
            const Contender& c = contenders[(k + static_cast<std::size_t>(round)) % n];
            if (c.setup)
                c.setup();
            const auto start = std::chrono::steady_clock::now();
            c.run();
            const auto stop = std::chrono::steady_clock::now();
            if (c.teardown)
                c.teardown();
            // Names must differ, or two contenders would share one list.
            times[c.name].push_back(std::chrono::duration<double>(stop - start).count());
        }
        std::fprintf(stderr, ".");
    }
    std::fprintf(stderr, "\n");
    return times;
}

// Sorts its own copy and needs at least one value; 4, 1, 3, 2 gives 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

RatioSummary RatioOf(const RoundTimes& times, const std::string& a, const std::string& b) {
    const std::vector<double>& x = times.at(a);
    const std::vector<double>& y = times.at(b);
    std::vector<double> ratios;
    for (std::size_t r = 0; r < x.size() && r < y.size(); ++r)
        ratios.push_back(x[r] / y[r]);
    return {Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end())};
}

void PrintTimes(const RoundTimes& times) {
    std::printf("\"seconds\": {");
    const char* comma = "";
    for (const auto& [name, seconds] : times) {
        std::printf("%s\"%s\": [", comma, name.c_str());
        for (std::size_t r = 0; r < seconds.size(); ++r)
            std::printf("%s%.9f", r == 0 ? "" : ", ", seconds[r]);
        std::printf("]");
        comma = ", ";
    }
    std::printf("}");
}
