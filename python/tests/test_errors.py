"""Bad calls raise Python's own exceptions and change nothing."""
import pytest

import runjournal
from runjournal import Report, Type

from conftest import NIGHTLY_RUN, build_from_rows

OTHER = Report("other")
OTHER_ITEM = OTHER.add_item("x", Type.FILE)
COUNT = len(NIGHTLY_RUN) + 1  # with the item the test opens

BAD_CALLS = [
    # what, call, exception
    ("descr of the wrong type", lambda r: r.add_item(42, Type.FILE), TypeError),
    ("descr None", lambda r: r.open_item(None, Type.FILE), TypeError),
    ("message text of the wrong type", lambda r: r.warning(["a"]), TypeError),
    ("NUL inside a descr", lambda r: r.add_item("a\0b", Type.FILE), ValueError),
    ("NUL inside a message", lambda r: r.error(b"a\0", Type.FILE), ValueError),
    ("type as a name", lambda r: r.add_item("x", "FILE"), TypeError),
    ("type as a float", lambda r: r.open_item("x", 3.0), TypeError),
    ("type beyond 32 bits", lambda r: r.add_item("x", 2 ** 31), OverflowError),
    ("status beyond 32 bits", lambda r: r.add_item("x", Type.FILE, -2 ** 31 - 1), OverflowError),
    ("parent -2", lambda r: r.add_item("x", Type.FILE, parent=-2), IndexError),
    ("parent = count", lambda r: r.add_item("x", Type.FILE, parent=COUNT), IndexError),
    ("parent of another report", lambda r: r.add_item("x", Type.FILE, parent=OTHER_ITEM),
     ValueError),
    ("long name, bad parent", lambda r: r.add_item("M" * 30, Type.MODEL, parent=COUNT + 5),
     IndexError),
    ("refresh index -2", lambda r: r.refresh(-2), IndexError),
    ("refresh index = count", lambda r: r.refresh(COUNT), IndexError),
    ("text of index = count", lambda r: r.text(COUNT), IndexError),
    ("text of another report's item", lambda r: r.text(OTHER_ITEM), ValueError),
    ("position = count", lambda r: r[COUNT], IndexError),
    ("position -count - 1", lambda r: r[-COUNT - 1], IndexError),
    ("position as a str", lambda r: r["1"], TypeError),
    ("item read after clear", lambda r: r.clear() or r[0], IndexError),
]


@pytest.mark.parametrize("what, call, exception", BAD_CALLS, ids=[c[0] for c in BAD_CALLS])
def test_bad_call_raises_and_changes_nothing(what, call, exception):
    with build_from_rows("Nightly run", NIGHTLY_RUN) as report:
        report.open_item("open", Type.ACTIVITY)
        report.refresh()
        before = (report.text_bytes(), [r for r in report.records()], report.current.index)
        with pytest.raises(exception):
            call(report)
        if what != "item read after clear":
            assert (report.text_bytes(), [r for r in report.records()],
                    report.current.index) == before


def test_library_refusals_are_also_runjournal_errors(nightly_run):
    with pytest.raises(runjournal.BadIndexError) as caught:
        nightly_run.refresh(COUNT)
    assert isinstance(caught.value, IndexError)
    assert isinstance(caught.value, runjournal.RunJournalError)
    assert caught.value.status == 2
    assert "rj_report_refresh" in str(caught.value)
    assert "index" in str(caught.value)


def test_stale_item_of_a_cleared_report_raises_index_error(nightly_run):
    item = nightly_run[5]
    nightly_run.clear()
    with pytest.raises(IndexError):
        item.descr
