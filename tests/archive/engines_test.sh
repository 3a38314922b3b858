#!/usr/bin/env bash
# The archive's engines give the same answers: a generated fleet goes into a
# SQLite file and into a three-server ClickHouse cluster started here, and
# every fleet query (with and without filters) must answer the same from
# both. On the way: every run pushed twice, a push killed with SIGKILL
# half-way and repeated, and a journal pushed again and again while its host
# writes it; each must leave exactly one copy of every row, the objects'
# rows of each run (run_objects) included.
#   engines_test.sh RJ FLEET_JOURNALS CLUSTER_SCRIPT
set -euo pipefail
rj=$1 fleet=$2 cluster=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/rj-archive-engines.XXXXXX")
cleanup() {
    "$cluster" stop "$work/cluster" || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

"$cluster" start "$work/cluster" >"$work/address"
"$rj" archive schema --clickhouse >"$work/schema.sql"
for portfile in "$work"/cluster/server*/http_port; do
    port=$(cat "$portfile")
    # One statement at a time: the HTTP interface takes one per request.
    python3 - "$work/schema.sql" "$port" <<'PY'
import sys, urllib.request
for statement in open(sys.argv[1]).read().split(";\n"):
    if statement.strip():
        urllib.request.urlopen(urllib.request.Request(
            "http://127.0.0.1:%s/" % sys.argv[2], data=statement.encode()), timeout=30).read()
PY
done
ports=()
for portfile in "$work"/cluster/server*/http_port; do ports+=("$(cat "$portfile")"); done
# No merges until the copies are counted: the queries must count each row
# once while its copies are all there.
for port in "${ports[@]}"; do
    curl -sS --fail-with-body "http://127.0.0.1:$port/" --data-binary "SYSTEM STOP MERGES" >/dev/null
done
via_one=$(cat "$work/address")                                           # Distributed inserts
direct="clickhouse://127.0.0.1:${ports[0]},127.0.0.1:${ports[1]},127.0.0.1:${ports[2]}/rj" # to each shard
db=$work/runs.db
chq() { # SQL: the first server's answer
    curl -sS --fail-with-body "http://127.0.0.1:${ports[0]}/" --data-binary "$1"
}

# Archives of other schemas on the first server: an older rj's (no
# run_objects, runs one column short) and a newer one's (a column this rj
# does not know). Both are refused, saying what is missing and what to do.
"$rj" archive schema --clickhouse --database old_rj | python3 -c '
import sys, urllib.request
for statement in sys.stdin.read().split(";\n"):
    if statement.strip() and "run_objects" not in statement:
        statement = statement.replace("    object_count Int64,\n", "")
        urllib.request.urlopen(urllib.request.Request(
            "http://127.0.0.1:%s/" % sys.argv[1], data=statement.encode()), timeout=30).read()
' "${ports[0]}"
chq "CREATE DATABASE new_rj" >/dev/null
for table in runs items item_fields run_objects objects; do
    chq "CREATE TABLE new_rj.${table}_local AS rj.${table}_local" >/dev/null
    chq "CREATE TABLE new_rj.$table AS rj.$table" >/dev/null
done
chq "ALTER TABLE new_rj.items_local ADD COLUMN added_later Int64" >/dev/null
refused() { # database, what the error must say...
    local database=$1 out; shift
    if out=$("$rj" archive runs --archive "clickhouse://127.0.0.1:${ports[0]}/$database" 2>&1); then
        fail "an archive of another schema ($database) was read: $out"
    fi
    for text in "$@"; do
        [[ $out == *"$text"* ]] || fail "the error for $database does not say '$text': $out"
    done
}
refused old_rj "made by an older rj" "table run_objects," "table run_objects_local" \
    "column runs.object_count" "column runs_local.object_count" "rj archive schema --clickhouse"
refused new_rj "made by a newer rj" "column items_local.added_later"

"$fleet" "$work/fleet" 120 600 10 7
# Ties: one run of files that took exactly as long (7 ms each, one 9 ms),
# pushed from two hosts, so that slow's order among equal averages (by path)
# and its slowest run among equal times (the greatest signed id) show.
python3 - "$work/ties.json" <<'PY'
import json, sys
start = 1766188800000000000  # 2025-12-20
items = [{"index": i, "parent": -1, "type": "FILE", "type_value": 3, "status": "INFO",
          "status_value": 0, "saved": "NONE", "saved_value": 0, "errors": 0, "warnings": 0,
          "begin_ns": start + i * 10**7, "end_ns": start + i * 10**7 + (9 if i == 3 else 7) * 10**6,
          "description": "tie-%d.dat" % (5 - i)} for i in range(6)]
json.dump({"format": "runjournal-report", "format_version": 1, "library_version": "1.0.0.0",
           "journal": None, "description": "Ties",
           "root": {"type": "ROOT", "type_value": 1, "status": "INFO", "status_value": 0,
                    "saved": "NONE", "saved_value": 0, "errors": 0, "warnings": 0,
                    "begin_ns": start, "end_ns": -1},
           "current_item": -1, "item_count": len(items), "items": items}, open(sys.argv[1], "w"))
PY
mkdir -p "$work/fleet/host-t1" "$work/fleet/host-t2"
"$rj" import "$work/ties.json" "$work/fleet/host-t1/ties.rjl"
cp "$work/fleet/host-t1/ties.rjl" "$work/fleet/host-t2/ties.rjl"
push_hosts() { # archive, more options...
    local archive=$1; shift
    for host in "$work"/fleet/*/; do
        "$rj" archive add -q --archive "$archive" --host "$(basename "$host")" "$@" "$host"*.rjl
    done
}

# Every run twice into each archive; the ClickHouse cluster once through
# the Distributed tables and once straight to the shards.
push_hosts "$db"
push_hosts "$db"
push_hosts "$via_one"
push_hosts "$direct"
runs=$(find "$work/fleet" -name '*.rjl' | wc -l)
[ "$(chq 'SELECT count() FROM rj.runs')" = "$runs" ] || fail "a second push added runs rows"

# A push killed half-way: a fresh fleet of a sixth host, written in small
# batches so that some runs are in and some are not when the kill comes.
"$fleet" "$work/more" 60 3000 10 8
mkdir -p "$work/fleet/host-f"
for f in "$work"/more/*/*.rjl; do mv "$f" "$work/fleet/host-f/$(basename "$(dirname "$f")")-$(basename "$f")"; done
kill_half_way() { # archive, rows-so-far SQL command
    local archive=$1 count=$2
    "$rj" archive add -q --batch-rows 20000 --readers 1 --archive "$archive" --host host-f \
        "$work"/fleet/host-f/*.rjl &
    local pid=$! before
    before=$($count)
    for ((try = 0; try < 2000; try++)); do
        [ "$($count)" -gt "$before" ] && break
        sleep 0.01
    done
    kill -KILL "$pid" 2>/dev/null || fail "the push ended before it could be killed"
    wait "$pid" 2>/dev/null || true
}
ch_runs() { chq "SELECT count() FROM rj.runs"; }
sqlite_runs() { python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('SELECT count(*) FROM runs').fetchone()[0])" "$db"; }
kill_half_way "$direct" ch_runs
cut=$(ch_runs)
[ "$cut" -lt $((runs + 60)) ] || fail "the killed push was complete"
kill_half_way "$db" sqlite_runs
"$rj" archive add -q --archive "$direct" --host host-f "$work"/fleet/host-f/*.rjl
"$rj" archive add -q --archive "$db" --host host-f "$work"/fleet/host-f/*.rjl
runs=$((runs + 60))

# A journal pushed while its host writes it, until it has ended.
mkdir -p "$work/live"
"$fleet" --live "$work/live/live.rjl" 4000 3000 &
writer=$!
while kill -0 "$writer" 2>/dev/null; do
    if [ -s "$work/live/live.rjl" ]; then
        "$rj" archive add -q --archive "$db" --host host-live "$work/live/live.rjl" || true
        "$rj" archive add -q --archive "$via_one" --host host-live "$work/live/live.rjl" || true
    fi
    sleep 0.2
done
wait "$writer"
"$rj" archive add -q --archive "$db" --host host-live "$work/live/live.rjl"
"$rj" archive add -q --archive "$via_one" --host host-live "$work/live/live.rjl"
runs=$((runs + 1))

# The same answers from both engines, query by query.
compared=0
compare_engines() {
    for query in runs failing warnings slow trend "fields points" "fields scale"; do
        for filter in "" "--host host-b" "--job Grading" "--since 2025-12-22" "--host host-f --job Grading --since 2025-12-20"; do
            # shellcheck disable=SC2086
            "$rj" archive $query --json --limit 1000 --archive "$db" $filter >"$work/sqlite.json"
            # shellcheck disable=SC2086
            "$rj" archive $query --json --limit 1000 --archive "$via_one" $filter >"$work/clickhouse.json"
            [ "$(wc -c <"$work/sqlite.json")" -gt 10 ] || [ -n "$filter" ] || fail "$query gave nothing"
            diff -u "$work/sqlite.json" "$work/clickhouse.json" >"$work/diff" ||
                { head -40 "$work/diff" >&2; fail "$query $filter ($1): the engines differ"; }
            compared=$((compared + 1))
        done
    done
    for limit in 1 2 3 6; do
        "$rj" archive slow --json --limit $limit --job Ties --archive "$db" >"$work/sqlite.json"
        "$rj" archive slow --json --limit $limit --job Ties --archive "$via_one" >"$work/clickhouse.json"
        diff -u "$work/sqlite.json" "$work/clickhouse.json" >"$work/diff" ||
            { head -40 "$work/diff" >&2; fail "slow --limit $limit of the ties ($1): the engines differ"; }
        compared=$((compared + 1))
    done
    python3 - "$work/sqlite.json" <<'PY' || fail "slow of the ties: not in the order of the ties"
import json, sys
rows = json.load(open(sys.argv[1]))
assert [r["object"] for r in rows] == ["FILE tie-2.dat"] + ["FILE tie-%d.dat" % i for i in (0, 1, 3, 4, 5)], rows
assert len({r["slowest_run"] for r in rows}) == 1 and all(r["runs"] == 2 for r in rows), rows
PY
}

# A push killed after a run's rows went in, before its runs row, and then
# repeated leaves copies at the run's version: made here for some runs of
# every shard, in every table of a run's rows (host-b), and in the tables
# other than items, as when the servers have merged the items' copies only
# (host-c).
copy_rows() { # host, tables...
    local host=$1 port table; shift
    for port in "${ports[@]}"; do
        for table in "$@"; do
            curl -sS --fail-with-body "http://127.0.0.1:$port/" --data-binary \
                "INSERT INTO rj.${table}_local SELECT * FROM rj.${table}_local WHERE run IN (SELECT run FROM rj.runs_local WHERE host = '$host' ORDER BY run LIMIT 5)" >/dev/null
        done
    done
}
copy_rows host-b items item_fields run_objects
copy_rows host-c item_fields run_objects

# The objects' rows of the runs (run_objects, which slow reads) say what
# the items say: slow from SQLite equals slow worked out here from its items.
slow_from_items() {
    python3 - "$db" <<'PY'
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
paths = dict(db.execute("SELECT object_id, min(path) FROM objects GROUP BY object_id"))
objects = {}
for object_id, run, ns in db.execute(
        "SELECT object_id, run, sum(end_ns - begin_ns) FROM items "
        "WHERE type <> 9 AND end_ns >= begin_ns GROUP BY object_id, run"):
    o = objects.setdefault(object_id, [0, 0, -1, 0])
    o[0] += 1
    o[1] += ns
    if (ns, run) > (o[2], o[3]):
        o[2], o[3] = ns, run
rows = sorted(({"object": paths[i], "runs": o[0], "average": o[1] // o[0], "max": o[2],
                "slowest_run": "%016x" % (o[3] & (2**64 - 1))}
               for i, o in objects.items() if i in paths),
              key=lambda r: (-r["average"], r["object"].encode()))
print(json.dumps(rows[:1000], indent=1))
PY
}
"$rj" archive slow --json --limit 1000 --archive "$db" >"$work/slow.json"
slow_from_items >"$work/slow-items.json"
python3 -c "import json, sys; sys.exit(json.load(open(sys.argv[1])) != json.load(open(sys.argv[2])))" \
    "$work/slow.json" "$work/slow-items.json" || fail "slow from run_objects is not slow from the items"

# Exactly one copy: FINAL sees one runs row per run, one item row per item
# of each run's newest version and one run_objects row per object of it;
# once the servers have merged, so does a plain count.
[ "$(chq 'SELECT count() FROM rj.runs FINAL')" = "$runs" ] || fail "runs rows: $(chq 'SELECT count() FROM rj.runs FINAL'), want $runs"
want_items=$(chq 'SELECT sum(item_count) FROM rj.runs FINAL')
want_objects=$(chq 'SELECT sum(object_count) FROM rj.runs FINAL')
[ "$(chq 'SELECT count() FROM rj.items FINAL')" = "$want_items" ] || fail "item rows under FINAL: $(chq 'SELECT count() FROM rj.items FINAL'), want $want_items"
[ "$(chq 'SELECT count() FROM rj.run_objects FINAL')" = "$want_objects" ] || fail "run_objects rows under FINAL: $(chq 'SELECT count() FROM rj.run_objects FINAL'), want $want_objects"
# The copies are there (the pushes above wrote every row twice), and the
# queries see each row once.
[ "$(chq 'SELECT count() FROM rj.items')" -gt "$want_items" ] || fail "no copies of item rows to count once"
[ "$(chq 'SELECT count() FROM rj.run_objects')" -gt "$want_objects" ] || fail "no copies of run_objects rows to count once"
compare_engines "copies not merged"
for port in "${ports[@]}"; do
    curl -sS --fail-with-body "http://127.0.0.1:$port/" --data-binary "SYSTEM START MERGES" >/dev/null
    for table in runs items run_objects objects; do
        curl -sS --fail-with-body "http://127.0.0.1:$port/" --data-binary "OPTIMIZE TABLE rj.${table}_local FINAL" >/dev/null
    done
done
[ "$(chq 'SELECT count() FROM rj.items')" = "$want_items" ] || fail "item rows after merging: $(chq 'SELECT count() FROM rj.items'), want $want_items"
[ "$(chq 'SELECT count() FROM rj.run_objects')" = "$want_objects" ] || fail "run_objects rows after merging: $(chq 'SELECT count() FROM rj.run_objects'), want $want_objects"
[ "$(python3 -c "import sqlite3, sys; d = sqlite3.connect(sys.argv[1]); print(d.execute('SELECT count(*) FROM run_objects').fetchone()[0] - d.execute('SELECT sum(object_count) FROM runs').fetchone()[0])" "$db")" = 0 ] ||
    fail "SQLite's run_objects rows are not one per object of each run"
[ "$(sqlite_runs)" = "$runs" ] || fail "SQLite runs rows: $(sqlite_runs), want $runs"
live_items=$(chq "SELECT item_count FROM rj.runs FINAL WHERE host = 'host-live'")
[ "$(chq "SELECT clean_end FROM rj.runs FINAL WHERE host = 'host-live'")" = 1 ] || fail "the live journal's last push is not its end"
[ "$live_items" -ge 4000 ] || fail "the live journal has $live_items items in the archive"

compare_engines "merged"
# The report page comes from either engine.
"$rj" archive report --archive "$via_one" -o "$work/fleet.html"
grep -q "Failing objects" "$work/fleet.html" || fail "no report page"
echo "$compared passed, 0 failed"
