#!/bin/sh
# The README's C++ and C examples, built as printed against the build's
# library and run: each must print exactly the output the README shows.
#
# Usage: readme_native_test.sh SOURCE_DIR CXX CC LIBRARY TESSEL
set -eu
source=$1 cxx=$2 cc=$3 library=$4 tessel=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
example="python3 $source/tests/packages/readme_example.py $source/README.md"
libdir=$(dirname "$library") tesseldir=$(dirname "$tessel")
link="-L$libdir -lrunjournal -L$tesseldir -ltessel -Wl,-rpath,$libdir:$tesseldir"
for lang in cpp c; do
    $example $lang code >"$work/example.$lang"
    $example $lang output >"$work/expected.$lang"
    if [ $lang = cpp ]; then
        $cxx -std=c++17 -Wall -Werror "$work/example.cpp" -I"$source/include/runjournal" $link \
            -o "$work/example-$lang"
    else
        $cc -std=c99 -Wall -Werror "$work/example.c" -I"$source/include/runjournal" $link \
            -o "$work/example-$lang"
    fi
    "$work/example-$lang" >"$work/got.$lang"
    diff -u "$work/expected.$lang" "$work/got.$lang"
done
echo "readme_native_test.sh: the README's C++ and C examples print what it shows"
