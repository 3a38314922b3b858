#!/bin/sh
# Installs the build into a fresh prefix, as a user does, then builds the
# managed sample and the README's C# example against the installed
# RunJournal.Interop.dll and runs them with nothing on the library path.
#
# Usage: dotnet_install_test.sh BUILD_DIR SOURCE_DIR MCS MONO
# RJ_HOST_PRELOAD, when set, is preloaded into mono (the sanitizer runtimes).
set -eu
build=$1 source=$2 mcs=$3 mono=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
installed=$work/prefix/lib/cli/runjournal
for file in RunJournal.Interop.dll RunJournal.Interop.xml RunJournal.Interop.dll.config; do
    [ -f "$installed/$file" ] || { echo "not installed: $installed/$file" >&2; exit 1; }
done
grep -q "target=\"$work/prefix/lib/librunjournal.so.2\"" "$installed/RunJournal.Interop.dll.config"

run() { # program.cs expected-output
    name=$(basename "$1" .cs)
    mkdir "$work/$name"
    cp "$installed"/RunJournal.Interop.dll* "$work/$name/"
    cp "$1" "$work/$name/"
    (cd "$work/$name" && "$mcs" -nologo -warnaserror+ -r:RunJournal.Interop.dll "$name.cs")
    env -u LD_LIBRARY_PATH ${RJ_HOST_PRELOAD:+LD_PRELOAD="$RJ_HOST_PRELOAD"} \
        MONO_DEBUG=no-gdb-backtrace "$mono" "$work/$name/$name.exe" >"$work/$name.out"
    diff -u "$2" "$work/$name.out"
}

run "$source/examples/dotnet/NightBatch.cs" "$source/tests/packages/dotnet/NightBatch.expected"

example="python3 $source/tests/packages/readme_example.py $source/README.md dotnet"
$example code >"$work/Hello.cs"
$example output >"$work/Hello.expected"
run "$work/Hello.cs" "$work/Hello.expected"
echo "dotnet_install_test.sh: the sample and the README's example ran against the install"
