#!/usr/bin/env bash
# The dynamic symbols a library defines must all belong to its public
# interface: the exported classes, the exchange formats (namespace
# runjournal) and the C API.
#   check_exports.sh LIBRARY
set -euo pipefail
allowed='^(LogItem|RunJournal|JournalFormatError|_NET_LogItem|_NET_RunJournal|CString|runjournal)::|^(typeinfo|typeinfo name|vtable) for (JournalFormatError|runjournal::JsonImportError)$|^rj_[a-z0-9_]+$'
symbols=$(nm -D --defined-only -C "$1" | cut -d' ' -f3-)
[ -n "$symbols" ] || { echo "no symbols read from $1"; exit 1; }
stray=$(printf '%s\n' "$symbols" | grep -Ev "$allowed" || true)
if [ -n "$stray" ]; then
    echo "symbols outside the public interface:"
    printf '%s\n' "$stray"
    exit 1
fi
echo "$(printf '%s\n' "$symbols" | wc -l) public symbols"
