"""python3 -m runjournal FILE: prints the text form of a journal."""
import argparse
import sys
from typing import List, Optional

from .enums import Status
from .journal import BadJournalError, load


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m runjournal",
        description="Print the text form of a journal written by a RunJournal host.")
    parser.add_argument("file", help="the journal")
    parser.add_argument("--min-status", choices=[status.name for status in Status],
                        default=Status.INFO.name,
                        help="leave out items below this status, with their branches")
    parser.add_argument("--refresh", action="store_true",
                        help="roll up counts and statuses first (as a host does before "
                             "filtering)")
    parser.add_argument("--salvage", action="store_true",
                        help="read a damaged journal up to the damage")
    parser.add_argument("--info", action="store_true",
                        help="first say what was found in the file, on standard error")
    args = parser.parse_args(argv)
    try:
        report = load(args.file, salvage=args.salvage)
    except (OSError, BadJournalError) as error:
        print("runjournal: %s" % error, file=sys.stderr)
        return 1
    with report:
        if args.info:
            info = report.load_info
            assert info is not None  # load() always says what it found
            print("%s: %d records, %s, written by %s, started %s%s"
                  % (args.file, info.records,
                     "ended cleanly" if info.ended_cleanly else "not ended (still written, "
                     "or its writer died)", info.library_version, info.start.isoformat(),
                     "" if info.damaged_offset is None
                     else ", damaged at byte %d" % info.damaged_offset),
                  file=sys.stderr)
        if args.refresh:
            report.refresh()
        # The text's bytes as they are: descriptions need not be UTF-8.
        sys.stdout.buffer.write(report.text_bytes(min_status=Status[args.min_status]))
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
