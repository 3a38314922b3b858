#!/usr/bin/env bash
# The installed headers define no macro of their own beyond the library's
# prefixes (RJ_, RUNJOURNAL_, TESSEL_): every other macro a host sees after
# including them is one of the system or Boost headers they include, which
# a host including those headers itself would see anyway. Checked for C++
# with every public header and for C with the C header.
#   header_names_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
include=$work/prefix/include/runjournal
own='^#define (RJ_|RUNJOURNAL_|TESSEL_)'

# macros COMPILER LANGUAGE HEADER...: the sorted macro definitions after
# including the headers.
macros() {
    local compiler=$1 language=$2
    shift 2
    printf '#include %s\n' "$@" | "$compiler" -x "$language" -dM -E -I"$include" - | sort
}

failures=0
# check COMPILER LANGUAGE HEADERS...: the public headers against the system
# headers they include.
check() {
    local compiler=$1 language=$2
    shift 2
    local public=() system=()
    for header in "$@"; do
        public+=("\"$header\"")
        while read -r line; do
            system+=("$line")
        done < <(sed -n 's/^#include \(<[^>]*>\).*/\1/p' "$include/$header")
    done
    local stray
    stray=$(comm -13 <(macros "$compiler" "$language" ${system[@]+"${system[@]}"}) \
        <(macros "$compiler" "$language" "${public[@]}") | grep -Ev "$own" || true)
    if [ -n "$stray" ]; then
        echo "FAIL $language headers define macros outside the library's prefixes:"
        echo "$stray"
        failures=$((failures + 1))
    else
        echo "ok   $language headers"
    fi
}

mapfile -t cxx_headers < <(cd "$include" && find . -name '*.h' | sed 's|^\./||' | sort)
check g++ c++ "${cxx_headers[@]}"
check gcc c capi/runjournal.h
[ "$failures" -eq 0 ]
