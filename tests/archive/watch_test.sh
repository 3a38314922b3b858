#!/usr/bin/env bash
# rj archive watch: journals that appear, and one that grows, are pushed as
# they change; a watch started again pushes nothing it already pushed; a
# journal that cannot be read is named and the watch goes on.
#   watch_test.sh RJ FLEET_JOURNALS
set -euo pipefail
rj=$1 fleet=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/rj-archive-watch.XXXXXX")
watcher=
cleanup() {
    [ -n "$watcher" ] && kill "$watcher" 2>/dev/null && wait "$watcher" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
runs() { "$rj" archive runs --archive "$work/runs.db" --json --limit 1000 | grep -c '"run"' || true; }
wait_for() { # count
    for ((try = 0; try < 300; try++)); do
        [ "$(runs)" -ge "$1" ] && return 0
        sleep 0.1
    done
    fail "$(runs) runs archived, want $1"
}

mkdir "$work/in"
"$rj" archive watch --archive "$work/runs.db" --host watched --interval 0.1 "$work/in" \
    >"$work/watch.out" 2>"$work/watch.err" &
watcher=$!
"$fleet" "$work/fleet" 4 200 2
cp "$work"/fleet/host-a/*.rjl "$work/in/"
wait_for 1
echo "not a journal" >"$work/in/broken.rjl"
"$fleet" --live "$work/in/live.rjl" 600 1500
cp "$work"/fleet/host-b/*.rjl "$work/in/"
wait_for 3
# The live journal's last push is the whole of it.
for ((try = 0; try < 100; try++)); do
    "$rj" archive runs --archive "$work/runs.db" --job "Live batch" | grep -Eq ' 600 +0 +[0-9]+ +1 ' && break
    sleep 0.1
done
[ $try -lt 100 ] || fail "the live journal's end did not reach the archive"
kill "$watcher"
wait "$watcher" || true
watcher=
grep -q "broken.rjl" "$work/watch.err" || fail "the unreadable journal was not named"

# Started again: everything is there already.
"$rj" archive watch --archive "$work/runs.db" --host watched --once "$work/in" >"$work/again.out" 2>/dev/null || true
if grep -q "^added" "$work/again.out"; then fail "a watch started again pushed again: $(cat "$work/again.out")"; fi
[ "$(runs)" = 3 ] || fail "$(runs) runs after the restart, want 3"
echo "1 passed, 0 failed"
