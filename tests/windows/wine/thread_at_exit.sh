#!/bin/sh
# Runs ThreadAtExit.exe under Wine again and again, WORKERS at a time, and
# prints how many runs ended with each exit status (0: as it should; 139:
# Wine itself died of SIGSEGV).
#   tests/windows/wine/thread_at_exit.sh BUILD [WORKERS [RUNS_EACH]]
# BUILD is the Windows build folder (build/win32); its wine-run.sh would
# repeat a crashed run, so Wine is called directly with the same prefix.
set -eu
build=$(cd "$1" && pwd) workers=${2:-14} runs=${3:-250}
export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d'
unset DISPLAY WAYLAND_DISPLAY
[ -f "$WINEPREFIX/.runjournal-ready" ] || "$build/wine-run.sh" cmd /c exit 0
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for worker in $(seq "$workers"); do
    (for run in $(seq "$runs"); do
        status=0
        wine "$build/bin/wine_thread_at_exit.exe" >/dev/null 2>&1 || status=$?
        echo "$status"
    done >"$results/$worker") &
done
wait
echo "runs  exit status"
cat "$results"/* | sort -n | uniq -c
