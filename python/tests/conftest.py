"""Shared fixtures: the worked examples, built through the package."""
from pathlib import Path

import pytest

from runjournal import Report, Saved, Status, Type

REPOSITORY = Path(__file__).resolve().parents[2]
NIGHTLY_RUN_RECORDS = REPOSITORY / "tests" / "capi" / "nightly_run_records.tsv"

# parent, type, description, status, saved
NIGHTLY_RUN = [
    (-1, Type.ACTIVITY, "Import", Status.INFO, Saved.NONE),
    (0, Type.FILE, "batch1", Status.INFO, Saved.NONE),
    (1, Type.STYLE, "Jacket", Status.INFO, Saved.NONE),
    (2, Type.MODEL, "Front", Status.INFO, Saved.NONE),
    (3, Type.PIECE, "Sleeve", Status.INFO, Saved.NONE),
    (4, Type.MESSAGE, "Rule not found", Status.WARNING, Saved.NONE),
    (3, Type.PIECE, "Collar", Status.INFO, Saved.NONE),
    (2, Type.MODEL, "FRONT", Status.INFO, Saved.NOT_SAVED),
    (7, Type.PIECE, "sleeve", Status.WARNING, Saved.NONE),
    (1, Type.PIECE, "Pocket", Status.INFO, Saved.NONE),
    (1, Type.MESSAGE, "Done", Status.INFO, Saved.NONE),
    (0, Type.MESSAGE, "Import finished", Status.INFO, Saved.NONE),
    (-1, Type.ACTIVITY, "Check", Status.INFO, Saved.NONE),
    (12, Type.FILE, "batch1", Status.INFO, Saved.SAVED),
    (13, Type.MODEL, "Back", Status.INFO, Saved.NONE),
    (14, Type.FILE, "extra", Status.INFO, Saved.NONE),
    (15, Type.MESSAGE, "Lost", Status.FATAL, Saved.NONE),
    (13, Type.MESSAGE, "Done", Status.WARNING, Saved.NONE),
]


def build_from_rows(descr, rows):
    report = Report(descr)
    for parent, kind, text, status, saved in rows:
        report.add_item(text, kind, status, saved, parent=parent)
    return report


@pytest.fixture
def nightly_run():
    with build_from_rows("Nightly run", NIGHTLY_RUN) as report:
        yield report


def build_night_batch(report):
    """The README's example job, through the cursor and the messages."""
    with report.item("Import", Type.ACTIVITY):
        with report.item("shirt.dat", Type.FILE, saved=Saved.SAVED):
            report.warning("Seam allowance missing", Type.FILE)
        report.info("2 files read", Type.ACTIVITY)
    with report.item("Blouse", Type.MODEL, saved=Saved.NOT_SAVED):
        report.add_item("NT-3", Type.NOTCH_TABLE)
        report.error("Rule table not found", Type.MODEL)


NIGHT_BATCH_TEXT = ("Night batch \n"
                    "    ACTIVITY: Import \n"
                    "        FILE: shirt.dat (SAVED) \n"
                    "            WARNING: Seam allowance missing \n"
                    "        INFO: 2 files read \n"
                    "    MODEL: Blouse (NOT_SAVED) \n"
                    "        : NT-3 \n"
                    "        FATAL: Rule table not found \n")


@pytest.fixture
def night_batch():
    with Report("Night batch") as report:
        build_night_batch(report)
        yield report
