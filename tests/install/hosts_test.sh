#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds each host of the
# table against it as the README says and runs it with no LD_LIBRARY_PATH:
# the installed library must find its companion library by itself. The hosts
# are linked with --as-needed, so that a host which never calls the companion
# library does not list it itself.
#   hosts_test.sh BUILD_DIR SOURCE_DIR PYTHON [EXTRA_FLAGS]
# PYTHON is the interpreter for the ctypes host, or "" to leave it out (a
# sanitized library cannot be loaded into an uninstrumented interpreter).
set -euo pipefail
build=$1 source=$2 python=$3 flags=${4:-}
hosts=$source/tests/install
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
libdir=$(pkg-config --variable=libdir runjournal)
link_flags="$flags -Wl,--as-needed -Wl,-rpath,$libdir"

failures=0
case $libdir$(pkg-config --variable=includedir runjournal) in
*//*) echo "FAIL pkg-config gives a path with //: $libdir"; failures=$((failures + 1)) ;;
esac
# What rj --help points to is installed, and rj's man page and shell completion.
for file in share/runjournal/schema/report.schema.json share/runjournal/schema/diff.schema.json \
    share/doc/runjournal/journal-format.md share/doc/runjournal/exchange-formats.md \
    share/doc/runjournal/otlp-mapping.md share/doc/runjournal/rj.md \
    share/man/man1/rj.1 share/bash-completion/completions/rj share/zsh/site-functions/_rj; do
    [ -f "$prefix/$file" ] || { echo "FAIL not installed: $file"; failures=$((failures + 1)); }
done

companion=$'consumer \n    FILE: shirt.dat (SAVED) \n        WARNING: from the companion \nrecords 3'
plain=$'plain host \n    FILE: shirt.dat (SAVED) \n        WARNING: no companion here \nrecords 3, version 1.0.0.0'
c_host=$'C host \n    FILE: shirt.dat (SAVED) \n        FATAL: no companion here \nrecords 3, FILE'
python_host='items 1, version 1.0.0.0'

# check NAME EXPECTED COMMAND...: runs the host with no library search path.
check() {
    local name=$1 expected=$2 got
    shift 2
    if ! got=$(env -u LD_LIBRARY_PATH "$@" 2>&1); then
        echo "FAIL $name: exited with an error:"; echo "$got"; failures=$((failures + 1)); return
    fi
    if [ "$got" != "$expected" ]; then
        echo "FAIL $name printed:"; echo "$got"; failures=$((failures + 1)); return
    fi
    echo "ok   $name"
}

cmake_host() { # folder target
    cmake -S "$hosts/$1" -B "$work/$1" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags -Wl,--as-needed" >/dev/null
    cmake --build "$work/$1" >/dev/null
    echo "$work/$1/$2"
}

# The language level is the host's own: pkg-config names none.
cflags=$(pkg-config --cflags runjournal)
case " $cflags " in
*" -std="*) echo "FAIL pkg-config --cflags sets a language level: $cflags"; failures=$((failures + 1)) ;;
esac

# shellcheck disable=SC2086
{
    check "C++17 host using the companion, CMake" "$companion" "$(cmake_host consumer consumer)"
    g++ -std=c++17 $flags "$hosts/consumer/main.cpp" -o "$work/consumer-pc" $cflags \
        $(pkg-config --libs runjournal) $link_flags
    check "C++17 host using the companion, pkg-config" "$companion" "$work/consumer-pc"

    check "C++20 host without the companion, CMake" "$plain" "$(cmake_host plain_host plain_host)"
    g++ -std=c++20 -Wall -Wextra -Werror $flags "$hosts/plain_host/main.cpp" -o "$work/plain-pc" \
        $cflags $(pkg-config --libs runjournal) $link_flags
    check "C++20 host without the companion, pkg-config" "$plain" "$work/plain-pc"

    gcc -std=c99 -Wall -Wextra -Wpedantic -Werror $flags "$hosts/c_host/main.c" -o "$work/c-pc" \
        $cflags $(pkg-config --libs runjournal) $link_flags
    check "C99 host, pkg-config" "$c_host" "$work/c-pc"
}
if [ -n "$python" ]; then
    check "Python ctypes by absolute path" "$python_host" \
        "$python" -B "$hosts/python_host.py" "$prefix/lib/librunjournal.so.4"
fi
[ "$failures" -eq 0 ]
