#!/usr/bin/env python3
"""Times rj's exchange formats against rj text, and rj diff, on 1M-item journals.

usage: formats_bench.py RJ VIEWER_JOB FORMATS_MEMORY FOLDER [ITEMS]

Writes two journals of the typical job (the second with every text made
distinct, so that a diff of the two finds every object changed), then runs
`rj text` and each of `rj json|junit|otlp|trace` in paired rounds (output to
/dev/null, the two runs of a pair under the same load) and prints the
medians and the median of the per-pair ratios; `rj diff` of the same journal
against itself and of the two journals; and, from FORMATS_MEMORY, the memory
each writer takes beyond the report. Ends with the goals and whether they
hold.
"""

import json
import os
import statistics
import subprocess
import sys
import time

ROUNDS = 5


def run(args):
    """Wall seconds of one run, its output discarded; fails on a bad exit."""
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        code = subprocess.run(args, stdout=null, check=False).returncode
    seconds = time.perf_counter() - start
    if code not in (0, 1):  # rj diff exits 1 when something got worse
        sys.exit(f"formats_bench: {' '.join(args)} exited {code}")
    return seconds


def main():
    rj, job, memory, folder = sys.argv[1:5]
    items = int(sys.argv[5]) if len(sys.argv) > 5 else 1000000
    os.makedirs(folder, exist_ok=True)
    journals = []
    for name, extra in (("typical", []), ("unique", ["unique"])):
        path = os.path.join(folder, f"{name}-{items}.rjl")
        if os.path.exists(path):
            os.remove(path)
        subprocess.run([job, str(items), path] + extra, check=True, stdout=subprocess.DEVNULL)
        journals.append(path)
    journal = journals[0]

    formats = ["json", "junit", "otlp", "trace"]
    seconds = {name: [] for name in ["text"] + formats}
    for _ in range(ROUNDS):
        for name in formats:
            seconds["text"].append(run([rj, "text", journal]))
            seconds[name].append(run([rj, name, journal]))
    # Each format's ratio is taken against the text run just before it.
    print(f"Exchange formats of a {items:,}-item journal against `rj text` "
          f"({ROUNDS} pairs each, output to /dev/null):\n")
    print("| command | median s | ÷ rj text (median of pairs, range) |")
    print("|---|---:|---:|")
    print(f"| rj text | {statistics.median(seconds['text']):.3f} | |")
    ratios = {}
    for k, name in enumerate(formats):
        pairs = [seconds[name][r] / seconds["text"][r * len(formats) + k] for r in range(ROUNDS)]
        ratios[name] = statistics.median(pairs)
        print(f"| rj {name} | {statistics.median(seconds[name]):.3f} | "
              f"{ratios[name]:.2f}× ({min(pairs):.2f}–{max(pairs):.2f}) |")

    same = [run([rj, "diff", journal, journal, "--slower", "25"]) for _ in range(ROUNDS)]
    changed = [run([rj, "diff", journals[1], journal, "--slower", "25"]) for _ in range(ROUNDS)]
    print(f"\n`rj diff` of two {items:,}-item journals, loading both included (median of "
          f"{ROUNDS}):\n")
    print("| runs | s |")
    print("|---|---:|")
    print(f"| the same journal twice | {statistics.median(same):.3f} |")
    print(f"| every text different | {statistics.median(changed):.3f} |")

    measured = json.loads(subprocess.run([memory, journal, journals[1]], check=True,
                                         capture_output=True, text=True).stdout)
    print(f"\nMemory beyond the loaded report ({measured['report_rss_bytes'] / 2**20:.0f} MB "
          f"resident), growth of the peak while writing:\n")
    print("| writer | MB beyond the report | output MB |")
    print("|---|---:|---:|")
    for name in formats + ["diff"]:
        m = measured[name]
        print(f"| {name} | {m['beyond_bytes'] / 2**20:.1f} | {m['output_bytes'] / 2**20:.1f} |")

    goals = [(f"rj {name} ≤ 2× rj text at {items:,} items", f"{ratios[name]:.2f}×",
              ratios[name] <= 2) for name in formats]
    goals += [(f"{name} ≤ 64 MB beyond the report",
               f"{measured[name]['beyond_bytes'] / 2**20:.1f} MB",
               measured[name]["beyond_bytes"] <= 64 * 2**20) for name in formats]
    worst = max(statistics.median(same), statistics.median(changed))
    goals.append((f"rj diff of two {items:,}-item reports ≤ 2 s", f"{worst:.3f} s", worst <= 2))
    print("\n| goal | measured | |")
    print("|---|---:|---|")
    for goal, value, met in goals:
        print(f"| {goal} | {value} | {'met' if met else 'missed'} |")


if __name__ == "__main__":
    main()
