#!/bin/sh
# Installs the Python package into a fresh virtual environment, as a user
# does, and runs its tests there with nothing on the library path.
#
# Usage: python_package_test.sh MODE SOURCE_DIR PYTHON [LIBRARY TESSEL GERMAN]
#   MODE wheel:     build a wheel from the given libraries (and the German
#                   RunJournalRes.dll), install the wheel
#   MODE directory: pip install the package's folder, given the libraries
#   MODE isolated:  pip install the package's folder, given the libraries,
#                   into an environment without Debian's packages
#   MODE source:    pip install the package's folder of a copy of the
#                   repository; the package's build builds the libraries
# RJ_HOST_PRELOAD, when set, is preloaded into the Python that runs the tests
# (the sanitizer runtimes), and RJ_JOURNAL_HOST names the C++ host whose
# journal the tests read.
set -eu
mode=$1 source=$2 python=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The package is built from a copy, so the source tree stays clean.
if [ "$mode" = source ]; then
    tar -C "$source" --exclude='./build*' --exclude=./.git --exclude=./python/build \
        --exclude=./python/src/runjournal/_lib -cf - . | (mkdir "$work/repository" &&
        tar -C "$work/repository" -xf -)
    package=$work/repository/python
else
    mkdir "$work/lib"
    cp "$4" "$work/lib/librunjournal.so.4"
    cp "$5" "$work/lib/libtessel.so"
    mkdir -p "$work/lib/runjournal/translations/de"
    cp "$6" "$work/lib/runjournal/translations/de/RunJournalRes.dll"
    export RUNJOURNAL_LIBRARY_DIR="$work/lib"
    cp -r "$source/python" "$work/python"
    rm -rf "$work/python/build" "$work/python/src/runjournal/_lib" "$work/python/src/"*.egg-info
    package=$work/python
fi

export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_CACHE_DIR=1
pip="$work/venv/bin/python -m pip"
if [ "$mode" = isolated ]; then
    # An environment of its own, as with a Python that is not Debian's: no
    # setuptools, wheel or pytest in it. pip builds in isolation, taking
    # setuptools and wheel from Debian's wheels as it would from an index;
    # then the README's example runs in it as printed.
    "$python" -m venv "$work/venv"
    $pip install -q --find-links /usr/share/python-wheels "$package"
    rm -rf "$work/lib" "$work/python"
    example="$python $source/tests/packages/readme_example.py $source/README.md python"
    $example code >"$work/example.py"
    $example output >"$work/example.expected"
    (cd "$work" && env -u LD_LIBRARY_PATH ${RJ_HOST_PRELOAD:+LD_PRELOAD="$RJ_HOST_PRELOAD"} \
        "$work/venv/bin/python" example.py >"$work/example.out")
    diff -u "$work/example.expected" "$work/example.out"
    echo "python_package_test.sh: built in isolation; the README's example ran as printed"
    exit 0
fi
# Debian's pytest, setuptools and wheel come in through the system site.
"$python" -m venv --system-site-packages "$work/venv"
case $mode in
wheel)
    $pip wheel -q --no-build-isolation --no-deps -w "$work/dist" "$package"
    $pip install -q "$work/dist"/runjournal-*-py3-none-linux_*.whl ;;
directory | source)
    $pip install -q --no-build-isolation "$package" ;;
*)
    echo "python_package_test.sh: unknown mode $mode" >&2
    exit 2 ;;
esac
# What the package was built from is gone: it must carry its libraries.
rm -rf "$work/lib" "$work/python" "$work/repository" "$work/dist"

cd "$work"
exec env -u LD_LIBRARY_PATH ${RJ_HOST_PRELOAD:+LD_PRELOAD="$RJ_HOST_PRELOAD"} \
    "$work/venv/bin/python" -B -m pytest -q -p no:cacheprovider "$source/python/tests"
