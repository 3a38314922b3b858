#!/usr/bin/env python3
"""Prints one benchmark run as Markdown tables, with every goal and whether it holds.

usage: summary.py RACE.json RSS.json...

RACE.json is what runjournal_race prints: the seconds of every paired round
of the logging path and of the walks. Each RSS.json is the line
runjournal_rss prints for one report size. Ratios are taken round by round
(both runs of a round ran under the same load) and given as their median
and range; per-message and per-walk times are medians.
"""

import json
import statistics
import sys


def ratios(seconds, a, b):
    """Median, min and max of seconds[a][r] / seconds[b][r] over the rounds."""
    values = [x / y for x, y in zip(seconds[a], seconds[b])]
    return statistics.median(values), min(values), max(values)


def fmt_ratio(r):
    return f"{r[0]:.2f}× ({r[1]:.2f}–{r[2]:.2f})"


def logging_table(runs):
    print("| messages | RunJournal | spdlog ring buffer | ring buffer incl. its allocation "
          "| spdlog null sink | reserved std::vector | RunJournal ÷ ring buffer "
          "| ÷ ring buffer incl. allocation | ÷ null sink | ÷ vector |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for run in runs:
        n, s = run["messages"], run["seconds"]
        ns = {k: statistics.median(v) * 1e9 / n for k, v in s.items()}
        print(f"| {n:,} | {ns['RunJournal']:.1f} ns | {ns['ring buffer']:.1f} ns "
              f"| {ns['ring buffer incl. allocation']:.1f} ns | {ns['null sink']:.1f} ns "
              f"| {ns['reserved vector']:.1f} ns "
              f"| {fmt_ratio(ratios(s, 'RunJournal', 'ring buffer'))} "
              f"| {fmt_ratio(ratios(s, 'RunJournal', 'ring buffer incl. allocation'))} "
              f"| {fmt_ratio(ratios(s, 'RunJournal', 'null sink'))} "
              f"| {fmt_ratio(ratios(s, 'RunJournal', 'reserved vector'))} |")
    print("\nThe report's lock, uncontended (a hooked report whose companion library stays "
          "silent):\n")
    print("| messages | RunJournal | hooked | hooked ÷ RunJournal |")
    print("|---:|---:|---:|---:|")
    for run in runs:
        n, s = run["messages"], run["seconds"]
        ns = {k: statistics.median(v) * 1e9 / n for k, v in s.items()}
        print(f"| {n:,} | {ns['RunJournal']:.1f} ns | {ns['RunJournal hooked']:.1f} ns "
              f"| {fmt_ratio(ratios(s, 'RunJournal hooked', 'RunJournal'))} |")


def journal_tables(logging, journal):
    print("| messages | with a journal | without | ring buffer | with ÷ without "
          "| with ÷ ring buffer | journal size | ÷ (1.2 × texts + 24 B an item) |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    for run in logging:
        n, s = run["messages"], run["seconds"]
        ns = {k: statistics.median(v) * 1e9 / n for k, v in s.items()}
        budget = 1.2 * run["text_bytes"] + 24 * n
        print(f"| {n:,} | {ns['RunJournal with a journal']:.1f} ns | {ns['RunJournal']:.1f} ns "
              f"| {ns['ring buffer']:.1f} ns "
              f"| {fmt_ratio(ratios(s, 'RunJournal with a journal', 'RunJournal'))} "
              f"| {fmt_ratio(ratios(s, 'RunJournal with a journal', 'ring buffer'))} "
              f"| {run['journal_bytes'] / 1e6:.1f} MB | {run['journal_bytes'] / budget:.2f} |")
    for run in journal:
        s = run["seconds"]
        print(f"\nLoadJournal of {run['items']:,} items ({run['file_bytes'] / 1e6:.1f} MB): "
              f"{statistics.median(s['LoadJournal']) * 1e3:.0f} ms, reading its bytes once "
              f"{statistics.median(s['read bytes']) * 1e3:.0f} ms, "
              f"{fmt_ratio(ratios(s, 'LoadJournal', 'read bytes'))}. A clock reading: item clock "
              f"{statistics.median(s['item clock']) * 1e9 / run['clock_readings']:.1f} ns, "
              f"clock_gettime "
              f"{statistics.median(s['clock_gettime']) * 1e9 / run['clock_readings']:.1f} ns.")


def journal_goals(logging, journal):
    goals = []
    for run in logging:
        n, s = run["messages"], run["seconds"]
        if n < 1000000:
            continue
        r = ratios(s, "RunJournal with a journal", "ring buffer")
        goals.append((f"logging {n:,} messages with a journal ≤ 1.0× the ring buffer",
                      fmt_ratio(r), r[0] <= 1.0))
        if "spdlog file sink" in s:
            r = ratios(s, "RunJournal with a journal", "spdlog file sink")
            goals.append((f"logging {n:,} messages with a journal ≤ 1.0× spdlog's buffered "
                          "file sink", fmt_ratio(r), r[0] <= 1.0))
        r = ratios(s, "RunJournal with a journal", "RunJournal")
        goals.append((f"logging {n:,} messages with a journal ≤ 1.3× without one",
                      fmt_ratio(r), r[0] <= 1.3))
        size = run["journal_bytes"] / (1.2 * run["text_bytes"] + 24 * n)
        goals.append((f"journal of {n:,} items ≤ 1.2× its texts + 24 B an item",
                      f"{size:.2f} of it", size <= 1.0))
    for run in journal:
        r = ratios(run["seconds"], "LoadJournal", "read bytes")
        goals.append((f"LoadJournal of {run['items']:,} items ≤ 2× reading its bytes once",
                      fmt_ratio(r), r[0] <= 2.0))
        if "parse floor" in run["seconds"]:
            r = ratios(run["seconds"], "LoadJournal", "parse floor")
            goals.append((f"LoadJournal of {run['items']:,} items ≤ 1.3× its parse floor",
                          fmt_ratio(r), r[0] <= 1.3))
        clock = statistics.median(run["seconds"]["item clock"]) * 1e9 / run["clock_readings"]
        goals.append(("one clock reading per item ≤ 15 ns", f"{clock:.1f} ns", clock <= 15))
    return goals


def field_costs(run):
    """The cost of one field set without and with a journal, in ns: the median
    over the rounds of the difference of the paired contenders, per item."""
    n, s = run["items"], run["seconds"]

    def per_item(a, b):
        return statistics.median(x - y for x, y in zip(s[a], s[b])) * 1e9 / n

    return (per_item("items with a field", "items"),
            per_item("items with a field journaled", "items journaled"))


def fields_table(runs):
    print("| items | item | item with a field | a field set | journaled: item | with a field "
          "| a field set | plain warning | formatted warning | formatted ÷ plain "
          "| FMT_COMPILE ÷ plain | formatted, text read | text read ÷ plain |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for run in runs:
        n, s = run["items"], run["seconds"]
        ns = {k: statistics.median(v) * 1e9 / n for k, v in s.items()}
        plain, journaled = field_costs(run)
        print(f"| {n:,} | {ns['items']:.1f} ns | {ns['items with a field']:.1f} ns "
              f"| {plain:.1f} ns | {ns['items journaled']:.1f} ns "
              f"| {ns['items with a field journaled']:.1f} ns | {journaled:.1f} ns "
              f"| {ns['plain warning']:.1f} ns | {ns['formatted warning']:.1f} ns "
              f"| {fmt_ratio(ratios(s, 'formatted warning', 'plain warning'))} "
              f"| {fmt_ratio(ratios(s, 'compiled formatted warning', 'plain warning'))} "
              f"| {ns['formatted warning, text read']:.1f} ns "
              f"| {fmt_ratio(ratios(s, 'formatted warning, text read', 'plain warning'))} |")


def fields_goals(runs):
    goals = []
    for run in runs:
        plain, journaled = field_costs(run)
        goals.append(("a field set without a journal ≤ 30 ns", f"{plain:.1f} ns", plain <= 30))
        goals.append(("a field set with a journal ≤ 80 ns", f"{journaled:.1f} ns",
                      journaled <= 80))
        r = ratios(run["seconds"], "formatted warning", "plain warning")
        goals.append(("a formatted warning ≤ 1.5× a plain one of the same text", fmt_ratio(r),
                      r[0] <= 1.5))
    return goals


WALKS = [("Refresh", "read items"), ("text form", "floor text form"),
         ("OM version", "floor OM version"), ("export", "floor export")]


def walk_table(runs):
    head = " | ".join(f"{r['items']:,}: ms | floor ms | ÷ floor" for r in runs)
    print(f"| walk | {head} | growth {runs[0]['items']:,} → {runs[-1]['items']:,} |")
    print("|---|" + "---:|---:|---:|" * len(runs) + "---:|")
    for walk, floor in WALKS:
        cells = []
        for r in runs:
            s = r["seconds"]
            cells.append(f"{statistics.median(s[walk]) * 1e3:.1f} | "
                         f"{statistics.median(s[floor]) * 1e3:.1f} | "
                         f"{fmt_ratio(ratios(s, walk, floor))}")
        growth = statistics.median(runs[-1]["seconds"][walk]) / statistics.median(
            runs[0]["seconds"][walk])
        print(f"| {walk} | " + " | ".join(cells) + f" | {growth:.1f}× |")
    for r in runs:
        print(f"\n{r['items']:,} items: text form {r['text_bytes']:,} bytes; OM version "
              f"{r['om_items']:,} items ({r['om_bytes']:,} bytes); export "
              f"{r['record_bytes']:,} bytes of records.", end="")
    print()


def setter_and_threads_goals(setters, threads):
    goals = []
    for run in setters:
        ns = statistics.median(run["seconds"]["SetStatus journaled"]) * 1e9 / run["calls"]
        goals.append(("a setter on a journaled report ≤ 60 ns", f"{ns:.1f} ns", ns <= 60))
    for run in threads:
        s, n = run["seconds"], run["threads"]
        one, many = "1 journaled report, 1 thread", f"{n} journaled reports, {n} threads"
        # Throughput: n times the work in the many threads' time against one thread's.
        values = [n * a / b for a, b in zip(s[one], s[many])]
        r = statistics.median(values), min(values), max(values)
        goals.append((f"{n} journaled reports on {n} threads ≥ 6× the throughput of one",
                      fmt_ratio(r), r[0] >= 6.0))
    return goals


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        race = json.load(f)
    rss = []
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8") as f:
            rss.append(json.load(f))

    if race["logging"]:
        print("Logging, per message (median of the paired rounds; ratios of run times, "
              "median and range over the rounds):\n")
        logging_table(race["logging"])
    if race["logging"]:
        print("\nThe journal: logging the same job with a journal attached, in the same "
              "rounds; its size; loading it back:\n")
        journal_tables(race["logging"], race.get("journal", []))
    if race["walks"]:
        print("\nWalks over the typical job's report, against their floors in the same "
              "rounds:\n")
        walk_table(race["walks"])
    if race.get("fields"):
        print("\nFields: one integer field set on the item just added (the difference of "
              "the paired contenders), and a formatted warning (two arguments, three fields) "
              "against a plain one of the same text, per item:\n")
        fields_table(race["fields"])
    print("\nResident memory, typical texts:\n")
    print("| items | after logging, bytes per item | peak, bytes per item | sizeof(LogItem) |")
    print("|---:|---:|---:|---:|")
    for r in rss:
        print(f"| {r['items']:,} | {r['rss_bytes_per_item']:.1f} | "
              f"{r['peak_bytes_per_item']:.1f} | {r['sizeof_LogItem']} |")

    goals = []
    for run in race["logging"]:
        if run["messages"] >= 1000000:
            r = ratios(run["seconds"], "RunJournal", "ring buffer")
            goals.append((f"logging {run['messages']:,} messages ≤ 1.0× the ring buffer",
                          fmt_ratio(r), r[0] <= 1.0))
            r = ratios(run["seconds"], "RunJournal", "ring buffer incl. allocation")
            goals.append((f"logging {run['messages']:,} messages ≤ 0.4× the ring buffer "
                          "incl. its allocation", fmt_ratio(r), r[0] <= 0.4))
        r = ratios(run["seconds"], "RunJournal hooked", "RunJournal")
        goals.append((f"the lock costs logging {run['messages']:,} messages hooked ≤ 10%",
                      fmt_ratio(r), r[0] <= 1.10))
    goals += journal_goals(race["logging"], race.get("journal", []))
    goals += setter_and_threads_goals(race.get("setter", []), race.get("threads", []))
    goals += fields_goals(race.get("fields", []))
    for r in rss:
        if r["items"] >= 10000000:
            goals.append((f"peak memory at {r['items']:,} items ≤ 80 B per item",
                          f"{r['peak_bytes_per_item']:.1f} B", r["peak_bytes_per_item"] <= 80))
    walks = race["walks"] or [{"items": 0, "seconds": {}}]
    limits = {"Refresh": 1.2, "text form": 1.8, "OM version": 3.0, "export": 1.8}
    if len(walks) > 1:
        for walk, _ in WALKS:
            growth = statistics.median(walks[-1]["seconds"][walk]) / statistics.median(
                walks[0]["seconds"][walk])
            goals.append((f"{walk} grows ≤ 11× from {walks[0]['items']:,} to "
                          f"{walks[-1]['items']:,} items", f"{growth:.1f}×", growth <= 11))
    for walk, floor in WALKS if race["walks"] else []:
        r = ratios(walks[-1]["seconds"], walk, floor)
        goals.append((f"{walk} ≤ {limits[walk]}× its floor at {walks[-1]['items']:,} items",
                      fmt_ratio(r), r[0] <= limits[walk]))
    print("\n| goal | measured | |")
    print("|---|---:|---|")
    for goal, value, met in goals:
        print(f"| {goal} | {value} | {'met' if met else 'missed'} |")


if __name__ == "__main__":
    main()
