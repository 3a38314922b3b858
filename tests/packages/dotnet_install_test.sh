#!/bin/sh
# Installs the build into a fresh prefix, as a user does, moves the installed
# tree to another folder, then runs against the moved RunJournal.Interop.dll,
# with nothing on the library path: the assembly's tests, and the managed
# sample and the README's C# example built against it.
#
# Usage: dotnet_install_test.sh BUILD_DIR SOURCE_DIR MCS MONO NUNIT_CONSOLE TESTS_DLL
# RJ_HOST_PRELOAD, when set, is preloaded into mono (the sanitizer runtimes).
set -eu
build=$1 source=$2 mcs=$3 mono=$4 nunit=$5 tests=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
mv "$work/prefix" "$work/moved"
installed=$work/moved/lib/cli/runjournal
for file in RunJournal.Interop.dll RunJournal.Interop.xml RunJournal.Interop.dll.config; do
    [ -f "$installed/$file" ] || { echo "not installed: $installed/$file" >&2; exit 1; }
done
if grep -q "$work" "$installed/RunJournal.Interop.dll.config"; then
    echo "the installed map names a folder: $installed/RunJournal.Interop.dll.config" >&2
    exit 1
fi

# Mono finds the assembly through MONO_PATH, in its installed folder.
managed() {
    env -u LD_LIBRARY_PATH ${RJ_HOST_PRELOAD:+LD_PRELOAD="$RJ_HOST_PRELOAD"} \
        MONO_PATH="$installed" MONO_DEBUG=no-gdb-backtrace "$@"
}

mkdir "$work/tests"
cp "$tests" "$work/tests/"
managed "$nunit" -nologo -noshadow -nothread -noresult -exclude:ClickHouse \
    "$work/tests/$(basename "$tests")"

run() { # program.cs expected-output
    name=$(basename "$1" .cs)
    mkdir "$work/$name"
    cp "$1" "$work/$name/"
    (cd "$work/$name" && "$mcs" -nologo -warnaserror+ -r:"$installed/RunJournal.Interop.dll" "$name.cs")
    managed "$mono" "$work/$name/$name.exe" >"$work/$name.out"
    diff -u "$2" "$work/$name.out"
}

run "$source/examples/dotnet/NightBatch.cs" "$source/tests/packages/dotnet/NightBatch.expected"

example="python3 $source/tests/packages/readme_example.py $source/README.md dotnet"
$example code >"$work/Hello.cs"
$example output >"$work/Hello.expected"
run "$work/Hello.cs" "$work/Hello.expected"
echo "dotnet_install_test.sh: the tests, the sample and the README's example ran against the moved install"
