"""runjournal: structured processing logs kept as a tree of items.

    import runjournal
    from runjournal import Report, Type, Saved, Status

    with Report("Night batch") as report:
        with report.item("shirt.dat", Type.FILE, saved=Saved.SAVED):
            report.warning("seam allowance missing", Type.PIECE)
        report.refresh()
        print(report.text(min_status=Status.WARNING))

The package wraps librunjournal's C interface; its wheel carries the library
and the companion library it needs.
"""
from . import _capi
from .enums import Saved, Status, Type
from .errors import (BadArgumentError, BadIndexError, LibraryError, OutOfMemoryError,
                     RunJournalError)
from .exports import (BadDocumentError, Diff, DiffKind, DiffPath, Difference, Format, PathStep, diff,
                      read_json)
from .journal import BadJournalError, LoadInfo, load
from .records import Record, Records
from .report import Item, Report
from .translations import library_dir, stage_translation, translations

__version__ = "1.0.0"


def library_version() -> str:
    """The version of the loaded librunjournal, "major.minor.patch.tweak"."""
    version: bytes = _capi.lib.rj_version()
    return version.decode("ascii")


__all__ = [
    "BadArgumentError", "BadDocumentError", "BadIndexError", "BadJournalError", "Diff", "DiffKind",
    "DiffPath", "Difference", "Format", "Item", "LibraryError", "LoadInfo", "OutOfMemoryError",
    "PathStep", "Record", "Records", "Report", "RunJournalError", "Saved", "Status", "Type", "diff",
    "library_dir", "library_version", "load", "read_json", "stage_translation", "translations",
]
