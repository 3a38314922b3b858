#!/bin/sh
# Runs the Linux and the Windows build of outputs_dump and compares what they
# write, byte for byte: compare_outputs.sh LINUX-PROGRAM WINDOWS-RUNNER WINDOWS-PROGRAM
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" "$work/linux.out"
"$2" "$3" "$work/windows.out"
if ! cmp "$work/linux.out" "$work/windows.out"; then
    diff "$work/linux.out" "$work/windows.out" | head -40 >&2 || true
    exit 1
fi
echo "identical: $(wc -c <"$work/linux.out") bytes"
