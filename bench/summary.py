#!/usr/bin/env python3
"""Prints the ratios of one benchmark run as Markdown tables.

usage: summary.py RESULTS.json RSS.json

RESULTS.json is Google Benchmark's JSON output of runjournal_bench, RSS.json
the line runjournal_rss prints. Where a benchmark ran repeatedly, its median
is used. Every goal is printed with the value measured and whether it holds.
"""

import json
import sys

SIZES = [1000, 10000, 100000, 1000000]
WALKS = ["Refresh", "TextForm", "OMVersion", "Export"]
LOG_SIZES = [100000, 1000000]
TO_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def load_results(path):
    """The run's context and {(family, size): seconds per iteration}, medians preferred."""
    with open(path, encoding="utf-8") as f:
        results = json.load(f)
    runs = results["benchmarks"]
    times, from_median = {}, set()
    for run in runs:
        if run.get("error_occurred"):
            continue
        is_median = run.get("run_type") == "aggregate" and run.get("aggregate_name") == "median"
        if run.get("run_type") == "aggregate" and not is_median:
            continue
        parts = run.get("run_name", run["name"]).split("/")
        key = (parts[0].removeprefix("BM_"), int(parts[1]))
        if key in from_median and not is_median:
            continue
        seconds = run["real_time"] * TO_SECONDS[run["time_unit"]]
        if is_median or key not in times:
            times[key] = seconds
        else:  # repetitions without aggregates: keep the fastest
            times[key] = min(times[key], seconds)
        if is_median:
            from_median.add(key)
    return results["context"], times


def ms(seconds):
    return "–" if seconds is None else f"{seconds * 1e3:.3f}"


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def fmt(value, digits=1, suffix="×"):
    return "n/a" if value is None else f"{value:.{digits}f}{suffix}"


def verdict(value, holds):
    return "not measured" if value is None else ("met" if holds(value) else "MISSED")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    context, times = load_results(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        rss = json.load(f)
    t = lambda family, size: times.get((family, size))
    goals = []

    print("\n## Benchmark summary (one run)\n")
    load = ", ".join(f"{x:.1f}" for x in context.get("load_avg", []))
    print(f"{context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, load average "
          f"{load or 'unknown'} at the start, {context.get('date')}.\n")
    print("Time per walk in ms; reference = the array scan for every visited item.\n")
    print("| walk | " + " | ".join(f"{n:,}" for n in SIZES) + " |")
    print("|---|" + "---:|" * len(SIZES))
    for family in ["ReadPass"] + WALKS:
        for name in (family, "Reference" + family):
            if any(t(name, n) is not None for n in SIZES):
                label = "reference " + family if name != family else family
                print(f"| {label} | " + " | ".join(ms(t(name, n)) for n in SIZES) + " |")

    print("\n| walk | growth 100k → 1M | speed-up over reference |")
    print("|---|---:|---|")
    for family in ["ReadPass"] + WALKS:
        growth = ratio(t(family, 1000000), t(family, 100000))
        speedups = [
            f"{fmt(ratio(t('Reference' + family, n), t(family, n)), 0)} at {n:,}"
            for n in SIZES
            if ratio(t("Reference" + family, n), t(family, n)) is not None
        ]
        print(f"| {family} | {fmt(growth)} | {', '.join(speedups) or '–'} |")
        if family in WALKS:
            goals.append((f"{family} grows at most 12-fold from 100k to 1M", fmt(growth),
                          verdict(growth, lambda g: g <= 12)))

    refresh_vs_read = ratio(t("Refresh", 1000000), t("ReadPass", 1000000))
    goals.append(("Refresh(1M) costs at most 5 read passes(1M)", fmt(refresh_vs_read, 2),
                  verdict(refresh_vs_read, lambda r: r <= 5)))

    print("\n| messages | RunJournal ns/msg | spdlog ring buffer ns/msg"
          " | ring buffer incl. its allocation ns/msg | spdlog null sink ns/msg"
          " | RunJournal vs ring buffer | vs ring buffer incl. allocation | vs null sink |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    for n in LOG_SIZES:
        per = [None if t(f, n) is None else t(f, n) / n * 1e9
               for f in ("LogRunJournal", "LogSpdlogRingBuffer", "LogSpdlogRingBufferWithAlloc",
                         "LogSpdlogNullSink")]
        speeds = [ratio(p, per[0]) for p in per[1:]]
        cells = ["–" if p is None else f"{p:.1f}" for p in per]
        print(f"| {n:,} | " + " | ".join(cells) + " | "
              + " | ".join(fmt(v, 2) for v in speeds) + " |")
        goals.append((f"logging at {n:,} messages at least as fast as the ring buffer "
                      "(throughput ratio)", fmt(speeds[0], 2),
                      verdict(speeds[0], lambda r: r >= 1)))

    print("\n| messages | unhooked ns/msg | hooked (locking) ns/msg | hooked / unhooked |")
    print("|---:|---:|---:|---:|")
    for n in LOG_SIZES:
        plain, hooked = t("LogRunJournal", n), t("LogRunJournalHooked", n)
        cost = ratio(hooked, plain)
        cells = ["–" if v is None else f"{v / n * 1e9:.1f}" for v in (plain, hooked)]
        print(f"| {n:,} | " + " | ".join(cells) + f" | {fmt(cost, 2)} |")
        goals.append((f"the report's lock, uncontended, costs the hooked logging path at "
                      f"{n:,} messages at most 10%", fmt(cost, 2),
                      verdict(cost, lambda r: r <= 1.10)))

    budget = 2 * rss["sizeof_LogItem"]
    print(f"\nResident memory after {rss['items']:,} short items: "
          f"{rss['rss_bytes_per_item']:.1f} bytes per item (peak "
          f"{rss['peak_bytes_per_item']:.1f}), 2 × sizeof(LogItem) = {budget} bytes.")
    goals.append(("resident memory per item at most 2 × sizeof(LogItem)",
                  f"{rss['rss_bytes_per_item']:.1f} B of {budget} B",
                  verdict(rss["rss_bytes_per_item"], lambda b: b <= budget)))

    print("\n| goal | measured | |")
    print("|---|---:|---|")
    for goal, measured, holds in goals:
        print(f"| {goal} | {measured} | {holds} |")


if __name__ == "__main__":
    main()
