"""python3 -m runjournal FILE: rj text in Python. Prints the text form of a
journal, or of a report in the JSON form `rj json` writes, rolled up as every
rj reading command shows it; takes rj text's options and exit codes (0, 2 for
a file that cannot be read or is not a journal, 64 for a wrong command line)
and says on standard error when the journal was cut short."""
import argparse
import datetime
import json
import os
import re
import sys
import time
from typing import Dict, List, NoReturn, Optional, Tuple

from .enums import Saved, Status, Type
from .exports import BadDocumentError, read_json
from .journal import BadJournalError, load
from .report import Item, Report

EXIT_OK, EXIT_UNREADABLE, EXIT_USAGE = 0, 2, 64
STATUSES = {"info": Status.INFO, "warning": Status.WARNING, "error": Status.FATAL,
            "fatal": Status.FATAL}
# The text form leaves the type out for these.
UNNAMED_TYPES = (Type.UNKNOWN, Type.ROOT, Type.NOTCH_TABLE, Type.MARKER)
UNITS = {"ms": 1e6, "s": 1e9, "sec": 1e9, "m": 60e9, "min": 60e9, "h": 3.6e12, "hour": 3.6e12,
         "d": 86.4e12, "day": 86.4e12, "w": 604.8e12, "week": 604.8e12}


class Parser(argparse.ArgumentParser):
    def error(self, message: str) -> NoReturn:
        self.print_usage(sys.stderr)
        print("python3 -m runjournal: %s" % message, file=sys.stderr)
        sys.exit(EXIT_USAGE)


def parse_time(text: str, local: bool) -> int:
    """A time as rj reads it: now, a duration before now (-10m), or a date
    and time in UTC (local with --local) unless it names its zone."""
    now = time.time_ns()
    if text == "now":
        return now
    ago = re.fullmatch(r"-([0-9.]+)([a-z]+?)s?", text)
    if ago and ago.group(2) in UNITS:
        return now - int(float(ago.group(1)) * UNITS[ago.group(2)])
    if re.fullmatch(r"\d{4}-\d\d-\d\d([ T]\d\d:\d\d(:\d\d(\.\d+)?)?)?(Z|[+-]\d\d:\d\d)?", text):
        moment = datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))
        if moment.tzinfo is None:
            moment = moment.astimezone() if local else moment.replace(
                tzinfo=datetime.timezone.utc)
        epoch = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
        delta = moment - epoch
        return (delta.days * 86400 + delta.seconds) * 10**9 + delta.microseconds * 1000
    raise ValueError("not a time: %s" % text)


def tree_rows(report: Report, min_status: int) -> List[Tuple[Item, int]]:
    """The items in the text form's order with their depths, leaving out an
    item below `min_status` with its branch, as the text form does."""
    below: Dict[int, List[int]] = {}
    for item in report:
        parent = item.parent
        assert parent is not None
        below.setdefault(parent.index, []).append(item.index)
    rows: List[Tuple[Item, int]] = []
    stack = [(report.root, 0)]
    while stack:
        item, depth = stack.pop()
        if item.status < min_status:
            continue
        rows.append((item, depth))
        stack.extend((report[k], depth + 1) for k in reversed(below.get(item.index, [])))
    return rows


def name(value: object) -> bytes:
    text = getattr(value, "name", "")
    return b"" if text.isdigit() else text.encode()


def text_line(item: Item, depth: int) -> bytes:
    """The text form's line of `item` alone, as GetTextForm prints it."""
    line = b"    " * depth
    if item.type == Type.MESSAGE:
        line += name(item.status) + b": "
    elif item.type not in (Type.UNKNOWN, Type.ROOT):
        line += (b"" if item.type in UNNAMED_TYPES else name(item.type)) + b": "
    line += item.descr_bytes.split(b"\0", 1)[0] + b" "
    if item.saved != Saved.NONE:
        line += b"(" + name(item.saved) + b") "
    return line + b"\n"


def read(path: str) -> Report:
    """The journal or JSON report at `path`, as rj reads it."""
    if os.path.isdir(path):
        raise IsADirectoryError(21, os.strerror(21), path)
    with open(path, "rb") as file:
        head = file.read(4096).lstrip()
    if head.startswith(b"{"):
        return read_json(path)
    report = load(path)
    info = report.load_info
    if info is not None and not info.ended_cleanly:
        print("rj: %s: no end mark: the host was stopped before it closed the journal, or is "
              "still writing it%s" % (path, "" if not info.torn_bytes else
                                      "; %d bytes of a torn last record dropped"
                                      % info.torn_bytes), file=sys.stderr)
    return report


def main(argv: Optional[List[str]] = None) -> int:
    parser = Parser(prog="python3 -m runjournal",
                    description="Print the text form of a journal written by a RunJournal host "
                                "(or of its JSON form), after a roll-up: rj text in Python.")
    parser.add_argument("file", metavar="FILE", help="the journal, or a report in JSON form")
    parser.add_argument("--min", type=str.lower, choices=list(STATUSES), default="info",
                        help="leave out items below this status, with their branches; "
                             "error is FATAL")
    parser.add_argument("--min-status", dest="min", type=str.lower, choices=list(STATUSES),
                        help=argparse.SUPPRESS)  # the earlier spelling
    parser.add_argument("--om", action="store_true", help="the OM version's text form instead")
    parser.add_argument("--depth", type=int, default=0,
                        help="indentation depth of the first line (4 blanks a level)")
    parser.add_argument("-n", "--lines", type=int, default=-1, metavar="N",
                        help="only the last N items")
    parser.add_argument("--since", metavar="TIME",
                        help="only items that last until this time or later (-10m, now, "
                             "2026-12-18 16:34)")
    parser.add_argument("--until", metavar="TIME", help="only items that began by this time")
    parser.add_argument("-o", "--output", type=str.lower, choices=["text", "json"],
                        default="text", help="text lines, or one JSON object an item")
    parser.add_argument("--local", action="store_true", help="times without a zone are local")
    parser.add_argument("--no-pager", action="store_true", help="accepted; this never pages")
    parser.add_argument("--refresh", action="store_true", help=argparse.SUPPRESS)  # always
    parser.add_argument("--salvage", action="store_true",
                        help="read a damaged journal up to the damage")
    parser.add_argument("--info", action="store_true",
                        help="first say what was found in the file, on standard error")
    given = list(sys.argv[1:] if argv is None else argv)
    words: List[str] = []
    while given:
        word = given.pop(0)
        # A duration before now ("-10m") is a value, not an option.
        if word in ("--since", "--until") and given and given[0].startswith("-"):
            word += "=" + given.pop(0)
        words.append(word)
    args = parser.parse_args(words)
    if args.lines < -1:
        parser.error("-n: not a count: %d" % args.lines)
    try:
        since = None if args.since is None else parse_time(args.since, args.local)
        until = None if args.until is None else parse_time(args.until, args.local)
    except ValueError as error:
        parser.error(str(error))
    min_status = STATUSES[args.min]
    try:
        report = load(args.file, salvage=True) if args.salvage else read(args.file)
    except OSError as error:
        print("rj: %s: %s" % (args.file, (error.strerror or str(error)).lower()),
              file=sys.stderr)
        return EXIT_UNREADABLE
    except (BadJournalError, BadDocumentError) as error:
        print("rj: %s" % error, file=sys.stderr)
        return EXIT_UNREADABLE
    with report:
        if args.info and report.load_info is not None:
            info = report.load_info
            print("%s: %d records, %s, written by %s, started %s%s"
                  % (args.file, info.records,
                     "ended cleanly" if info.ended_cleanly else "not ended (still written, "
                     "or its writer died)", info.library_version, info.start.isoformat(),
                     "" if info.damaged_offset is None
                     else ", damaged at byte %d" % info.damaged_offset),
                  file=sys.stderr)
        report.refresh()
        shown = report.om() if args.om else report
        if args.om:
            shown.refresh()
        out = sys.stdout.buffer
        if args.output == "text" and args.lines < 0 and since is None and until is None:
            # The text's bytes as they are: descriptions need not be UTF-8.
            out.write(shown.text_bytes(min_status=min_status, depth=args.depth))
        else:
            rows = [(item, depth) for item, depth in tree_rows(shown, min_status)
                    if (since is None or (item.times_ns[1] or sys.maxsize) >= since)
                    and (until is None or item.times_ns[0] <= until)]
            if args.lines >= 0:
                rows = rows[-args.lines:] if args.lines else []
            if args.output == "json":
                items = json.loads(shown.to_json())["items"]
                for item, _ in rows:
                    if item.index >= 0:
                        out.write(json.dumps(items[item.index], ensure_ascii=False,
                                             separators=(",", ":")).encode() + b"\n")
            else:
                for item, depth in rows:
                    out.write(text_line(item, depth + args.depth))
        out.flush()
        if args.om:
            shown.close()
    return EXIT_OK


if __name__ == "__main__":
    sys.exit(main())
