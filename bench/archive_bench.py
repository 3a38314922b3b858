"""The run archive's goals, measured: a generated fleet (2,000 runs of 5,000 items,
10M items, unless RJ_ARCHIVE_RUNS / RJ_ARCHIVE_ITEMS say otherwise) pushed into
SQLite and into a three-server ClickHouse cluster on loopback ports, each fleet
query asked of both in interleaved rounds, and rj archive report of both.

Beside the commands' times it prints what they cannot go below: starting rj
(rj --version), and, from FLOORS (bench/ArchiveFloors.cpp), each query inside
one process and the HTTP round trip of a query that reads nothing.

    archive_bench.py RJ FLEET_JOURNALS CLUSTER_SCRIPT WORK_DIR FLOORS
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import time
import urllib.request
from pathlib import Path

RJ, FLEET, CLUSTER, WORK, FLOORS = (sys.argv[1], sys.argv[2], sys.argv[3], Path(sys.argv[4]),
                                    sys.argv[5])
RUNS = int(os.environ.get("RJ_ARCHIVE_RUNS", "2000"))
ITEMS = int(os.environ.get("RJ_ARCHIVE_ITEMS", "5000"))
ROUNDS = 5
QUERIES = ("runs", "failing", "warnings", "slow", "trend")


def run(*args: str) -> str:
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def load() -> str:
    return "load %.1f" % os.getloadavg()[0]


def timed(*args: str) -> float:
    start = time.perf_counter()
    run(*args)
    return time.perf_counter() - start


def push(archive: str, fleet: Path) -> tuple:
    """Every host's journals into `archive`: (seconds, rows, item rows)."""
    seconds, rows, items = 0.0, 0, 0
    for host in sorted(fleet.iterdir()):
        journals = sorted(str(p) for p in host.glob("*.rjl"))
        start = time.perf_counter()
        out = run(RJ, "archive", "add", "--archive", archive, "--host", host.name, *journals)
        seconds += time.perf_counter() - start
        rows += int(out.strip().splitlines()[-1].split("(")[1].split()[0])
    items = sum(day["items"] for day in json.loads(
        run(RJ, "archive", "trend", "--archive", archive, "--json", "--limit", "100000")))
    return seconds, rows, items


def main() -> int:
    if WORK.exists():
        shutil.rmtree(WORK)
    WORK.mkdir(parents=True)
    fleet = WORK / "fleet"
    start = time.perf_counter()
    run(FLEET, str(fleet), str(RUNS), str(ITEMS), "30")
    print("archive: a fleet of %d runs of %d items written in %.1f s (load %.1f)"
          % (RUNS, ITEMS, time.perf_counter() - start, os.getloadavg()[0]))

    db = str(WORK / "runs.db")
    cluster_dir = WORK / "cluster"
    address = run(CLUSTER, "start", str(cluster_dir)).strip()
    try:
        ports = [(cluster_dir / ("server%d" % i) / "http_port").read_text().strip()
                 for i in range(3)]
        schema = run(RJ, "archive", "schema", "--clickhouse")
        for port in ports:
            for statement in schema.split(";\n"):
                if statement.strip():
                    urllib.request.urlopen(urllib.request.Request(
                        "http://127.0.0.1:%s/" % port, data=statement.encode()), timeout=60).read()
        direct = "clickhouse://" + ",".join("127.0.0.1:" + p for p in ports) + "/rj"

        results = {"runs": RUNS, "items_per_run": ITEMS}
        sqlite_s, sqlite_rows, items = push(db, fleet)
        sqlite_load = load()
        cluster_s, cluster_rows, cluster_items = push(direct, fleet)
        cluster_load = load()
        # The servers merge the pushed parts for a while after a push: the
        # queries are timed once they are done, as SQLite has nothing left
        # to do either.
        settle = time.perf_counter()
        while time.perf_counter() - settle < 300 and any(
                urllib.request.urlopen(urllib.request.Request(
                    "http://127.0.0.1:%s/" % port, data=b"SELECT count() FROM system.merges"),
                    timeout=60).read().strip() != b"0" for port in ports):
            time.sleep(0.5)
        settle = time.perf_counter() - settle
        assert cluster_items == items, (cluster_items, items)
        results.update(sqlite_push_s=sqlite_s, cluster_push_s=cluster_s, rows=sqlite_rows,
                       item_rows=items)
        print("archive: push of %d rows (%d item rows)" % (sqlite_rows, items))
        print("  %-28s %8.1f s  %10.0f rows/s  %10.0f item rows/s   goal >= 300k rows/s  (%s)"
              % ("SQLite", sqlite_s, sqlite_rows / sqlite_s, items / sqlite_s, sqlite_load))
        print("  %-28s %8.1f s  %10.0f rows/s  %10.0f item rows/s   goal >= 1M rows/s  (%s)"
              % ("ClickHouse, 3 shards", cluster_s, cluster_rows / cluster_s, items / cluster_s,
                 cluster_load))

        print("archive: the servers' merges after the push took %.1f s" % settle)
        print("archive: fleet queries (the whole rj command), median of %d interleaved rounds; "
              "goal: cluster <= 1/5 of SQLite" % ROUNDS)
        # What a command costs that reads nothing (no run starts in 2100):
        # starting rj and opening the archive; and starting rj alone.
        floor = ("--since", "2100-01-01")
        for query in QUERIES + ("floor",):
            times = {"sqlite": [], "clickhouse": [], "start": []}
            for _ in range(ROUNDS):
                for engine, where in (("sqlite", db), ("clickhouse", address)):
                    args = ("runs",) + floor if query == "floor" else (query,)
                    times[engine].append(timed(RJ, "archive", *args, "--archive", where,
                                               "--json", "--limit", "50"))
                times["start"].append(timed(RJ, "--version"))
            s, c = statistics.median(times["sqlite"]), statistics.median(times["clickhouse"])
            start = statistics.median(times["start"])
            results["query_%s" % query] = {"sqlite_s": s, "clickhouse_s": c, "rj_start_s": start}
            print("  %-10s SQLite %7.3f s   cluster %7.3f s   cluster/SQLite %.2f   "
                  "(1/5 of SQLite %.4f s; starting rj %.4f s)  (%s)"
                  % (query, s, c, c / s, s / 5, start, load()))

        # The same queries inside one process (opening the archive, then
        # asking), and the HTTP round trips a cluster's query cannot go below.
        floors = json.loads(run(FLOORS, str(ROUNDS), db, "127.0.0.1", ports[0], "rj"))
        print("archive: inside one process (bench/ArchiveFloors.cpp), median of %d interleaved "
              "rounds, open + query  (%s)" % (ROUNDS, load()))
        for query in QUERIES:
            sides = []
            for engine in ("sqlite", "clickhouse"):
                t = floors[engine][query]
                sides.append((statistics.median(t["open_s"]), statistics.median(t["query_s"])))
            (so, sq), (co, cq) = sides
            results["process_%s" % query] = {"sqlite_open_s": so, "sqlite_query_s": sq,
                                             "clickhouse_open_s": co, "clickhouse_query_s": cq}
            print("  %-10s SQLite %.4f + %.4f s   cluster %.4f + %.4f s   cluster/SQLite %.2f"
                  % (query, so, sq, co, cq, (co + cq) / (so + sq)))
        trips = {name: statistics.median(t) for name, t in floors["http"].items()}
        results["http_round_trips_s"] = trips
        print("  HTTP round trips: SELECT 1 to one server %.4f s (a new connection), %.4f s "
              "(kept); through the Distributed table %.4f s / %.4f s"
              % (trips["select_1_new_connection"], trips["select_1_kept_connection"],
                 trips["distributed_new_connection"], trips["distributed_kept_connection"]))

        for engine, where in (("SQLite", db), ("ClickHouse", address)):
            seconds = timed(RJ, "archive", "report", "--archive", where, "-o",
                            str(WORK / ("fleet-%s.html" % engine.lower())))
            results["report_%s_s" % engine.lower()] = seconds
            print("archive: rj archive report of %d items from %s: %.2f s   goal <= 10 s  (%s)"
                  % (items, engine, seconds, load()))
        (WORK / "results.json").write_text(json.dumps(results, indent=1))
    finally:
        run(CLUSTER, "stop", str(cluster_dir))
    print("archive: machine load %.1f at the end" % os.getloadavg()[0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
