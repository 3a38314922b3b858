// Paired runs: contenders timed one after another in rounds, so that each
// round's ratios compare runs made under the same load of the machine.
//
// Every round runs every contender once, in an order that rotates from round
// to round; only a contender's `run` is timed, its `setup` and `teardown`
// are not. A ratio of two contenders is taken round by round; its median and
// its range over the rounds are what a noisy machine still lets one read.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

struct Contender {
    std::string name;
    std::function<void()> setup;    // untimed, before run
    std::function<void()> run;      // timed
    std::function<void()> teardown; // untimed, after run
};

// Seconds of every run of each contender, round by round.
using RoundTimes = std::map<std::string, std::vector<double>>;

RoundTimes RunPaired(const std::vector<Contender>& contenders, int rounds);

// Prints `"seconds": {"name": [s, ...], ...}` to stdout, for bench/summary.py.
void PrintTimes(const RoundTimes& times);

struct RatioSummary {
    double median, min, max;
};

// The median of `values`.
double Median(std::vector<double> values);
// The ratio times[a][r] / times[b][r] over the rounds r.
RatioSummary RatioOf(const RoundTimes& times, const std::string& a, const std::string& b);
