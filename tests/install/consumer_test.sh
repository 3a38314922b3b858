#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds and runs a host
# against it twice: found with CMake, and found with pkg-config.
#   consumer_test.sh BUILD_DIR SOURCE_DIR [EXTRA_CXX_FLAGS]
set -euo pipefail
build=$1 source=$2 flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null

expected=$'consumer \n    FILE: shirt.dat (SAVED) \n        WARNING: from the companion \nrecords 3'

cmake -S "$source/tests/install/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/cmake" >/dev/null
got=$("$work/cmake/consumer")
[ "$got" = "$expected" ] || { echo "CMake consumer printed:"; echo "$got"; exit 1; }

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
libdir=$(pkg-config --variable=libdir runjournal)
# shellcheck disable=SC2046
g++ $flags "$source/tests/install/consumer/main.cpp" -o "$work/pkgconfig-consumer" \
    $(pkg-config --cflags --libs runjournal) -Wl,-rpath,"$libdir"
got=$("$work/pkgconfig-consumer")
[ "$got" = "$expected" ] || { echo "pkg-config consumer printed:"; echo "$got"; exit 1; }
echo "both consumers ran"
