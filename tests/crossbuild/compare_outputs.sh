#!/bin/sh
# Runs the Linux and the Windows build of outputs_dump and compares what they
# write, byte for byte:
#   compare_outputs.sh LINUX-PROGRAM WINDOWS-RUNNER WINDOWS-PROGRAM LINUX-RJ WINDOWS-RJ
# The outputs of the same reports; each build's journals, loaded by both
# builds (the same bytes read the same way, times included); the journals of
# the two builds, which differ only in their times; and what each build's rj
# writes of the same journals (not the viewer page: it carries a fresh nonce
# and its OM version's time of making).
set -eu
linux=$1 runner=$2 windows=$3 linux_rj=$4 windows_rj=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

same() { # what, file, file
    if ! cmp -s "$2" "$3"; then
        echo "differ: $1" >&2
        diff "$2" "$3" | head -40 >&2 || true
        exit 1
    fi
}

"$linux" outputs "$work/linux.out"
"$runner" "$windows" outputs "$work/windows.out"
same "outputs" "$work/linux.out" "$work/windows.out"

mkdir "$work/linux" "$work/windows"
"$linux" journals "$work/linux"
"$runner" "$windows" journals "$work/windows"
count=0
for journal in "$work"/linux/*.rj; do
    name=$(basename "$journal")
    for side in linux windows; do
        "$linux" load "$work/$side/$name" "$work/$side-$name.by-linux"
        "$runner" "$windows" load "$work/$side/$name" "$work/$side-$name.by-windows"
        same "$side journal $name loaded by each build" \
            "$work/$side-$name.by-linux" "$work/$side-$name.by-windows"
        "$linux" load "$work/$side/$name" "$work/$side-$name.untimed" --untimed
    done
    same "journal $name of each build" "$work/linux-$name.untimed" "$work/windows-$name.untimed"
    count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "no journals were written" >&2; exit 1; }

for journal in "$work"/linux/seed-1.rj "$work"/linux/seed-2.rj; do
    for command in text "text --om" stats json junit otlp trace; do
        # shellcheck disable=SC2086 # the command's words
        "$linux_rj" $command "$journal" >"$work/rj.linux"
        # shellcheck disable=SC2086
        "$runner" "$windows_rj" $command "$journal" >"$work/rj.windows"
        same "rj $command $(basename "$journal")" "$work/rj.linux" "$work/rj.windows"
    done
done
echo "identical: $(wc -c <"$work/linux.out") bytes of outputs, $count journals, rj's outputs"
