"""Building a report: items, the cursor, messages, shortening, clearing."""
import datetime
import time

import pytest

from runjournal import BadIndexError, Item, Report, Saved, Status, Type

from conftest import NIGHTLY_RUN


def test_items_keep_what_they_were_given(nightly_run):
    assert len(nightly_run) == len(NIGHTLY_RUN)
    for item, (parent, kind, descr, status, saved) in zip(nightly_run, NIGHTLY_RUN):
        assert (item.parent.index, item.type, item.descr, item.status, item.saved) == \
            (parent, kind, descr, status, saved)
    root = nightly_run.root
    assert (root.index, root.type, root.descr, root.parent) == (-1, Type.ROOT, "Nightly run",
                                                                 None)
    assert [item.index for item in nightly_run] == list(range(len(NIGHTLY_RUN)))
    assert nightly_run[-1] == nightly_run[len(NIGHTLY_RUN) - 1]
    assert isinstance(nightly_run[3], Item) and nightly_run[3].descr == "Front"


def test_report_is_a_sequence_of_its_items(nightly_run):
    items = list(nightly_run)
    for part in (slice(0, 2), slice(None, None, -1), slice(-3, None), slice(2, 100, 2),
                 slice(5, 1)):
        assert nightly_run[part] == items[part]
    assert nightly_run[3] in nightly_run and nightly_run.index(nightly_run[3]) == 3
    for position in (len(items), -len(items) - 1):
        with pytest.raises(BadIndexError) as caught:
            nightly_run[position]
        assert isinstance(caught.value, IndexError)


def test_with_block_opens_and_closes_whatever_is_left_open():
    with Report("R") as report:
        with report.item("Import", Type.ACTIVITY) as activity:
            assert report.current == activity
            with report.item("a.dat", Type.FILE) as file:
                assert file.parent == activity and report.current == file
                report.open_item("left open", Type.MODEL)
                report.open_item("left open too", Type.PIECE)
            assert report.current == activity
        assert report.current == report.root
        # A block whose item the body closed itself leaves the cursor alone.
        outer = report.open_item("outer", Type.ACTIVITY)
        with report.item("inner", Type.FILE):
            assert report.close_item()
            assert report.current == outer
        assert report.current == outer
        # An exception leaves the block closed too, and passes.
        with pytest.raises(KeyError):
            with report.item("failing", Type.FILE):
                report.open_item("deeper", Type.MODEL)
                raise KeyError("boom")
        assert report.current == outer
        assert report.close_item() and not report.close_item()


def test_messages_hang_below_the_nearest_item_of_their_type():
    with Report("R") as report:
        file = report.open_item("a.dat", Type.FILE)
        model = report.open_item("Front", Type.MODEL)
        report.info("read", Type.FILE)
        report.warning("odd", Type.MODEL)
        report.error("broken", Type.PIECE)  # no piece on the path: a new empty one
        report.warning("anywhere")          # UNKNOWN: the nearest that is not a message
        rows = [(item.parent.index, item.type, item.status, item.descr) for item in report]
        assert rows == [
            (-1, Type.FILE, Status.INFO, "a.dat"),
            (file.index, Type.MODEL, Status.INFO, "Front"),
            (file.index, Type.MESSAGE, Status.INFO, "read"),
            (model.index, Type.MESSAGE, Status.WARNING, "odd"),
            (model.index, Type.PIECE, Status.INFO, ""),
            (4, Type.MESSAGE, Status.FATAL, "broken"),
            (model.index, Type.MESSAGE, Status.WARNING, "anywhere"),
        ]
        assert report.current == model  # messages open nothing


def test_add_item_goes_below_the_open_item_or_the_given_parent():
    with Report("R") as report:
        file = report.open_item("a.dat", Type.FILE)
        below_open = report.add_item("Front", Type.MODEL)
        below_root = report.add_item("b.dat", Type.FILE, parent=report.root)
        below_index = report.add_item("Back", Type.MODEL, Status.WARNING, Saved.SAVED,
                                      parent=file.index)
        assert below_open.parent == file and below_root.parent == report.root
        assert (below_index.parent, below_index.status, below_index.saved) == \
            (file, Status.WARNING, Saved.SAVED)
        assert report.current == file


def test_long_object_names_are_shortened_and_opened_with_a_warning():
    full = "A model name longer than twenty bytes"
    with Report("R") as report:
        file = report.open_item("a.dat", Type.FILE)
        model = report.add_item(full, Type.MODEL, parent=report.root)
        assert model.descr == full[:20]
        assert model.parent == file          # below the open item, not the given parent
        assert report.current == model       # and opened
        warning = report[model.index + 1]
        assert (warning.parent, warning.type, warning.status) == \
            (model, Type.MESSAGE, Status.WARNING)
        assert full in warning.descr and "'%s'" % full[:20] in warning.descr
        # A file name is not an object name: kept whole.
        assert report.add_item(full, Type.FILE).descr == full


def test_clear_keeps_the_root_and_forgets_the_items(nightly_run):
    nightly_run.refresh()
    nightly_run.open_item("open", Type.ACTIVITY)
    nightly_run.clear()
    assert len(nightly_run) == 0 and list(nightly_run) == []
    assert nightly_run.current == nightly_run.root
    root = nightly_run.root
    assert (root.descr, root.errors, root.warnings) == ("Nightly run", 0, 0)


def test_values_outside_the_enums_are_kept_and_named_by_number():
    with Report("R") as report:
        item = report.add_item("odd", 77, -3, 1000)
        assert (item.type, item.status, item.saved) == (77, -3, 1000)
        assert (type(item.type), type(item.status), type(item.saved)) == (Type, Status, Saved)
        assert (item.type.name, item.status.name) == ("77", "-3")
        assert 77 not in [member.value for member in Type]
        assert report.add_item("f", 3).type is Type.FILE
        assert report.records()[0].status is Status.INFO


def test_report_closes_once_and_then_refuses_calls():
    report = Report("R")
    item = report.add_item("a.dat", Type.FILE)
    with report:
        pass
    assert report.closed
    report.close()
    with pytest.raises(ValueError, match="closed"):
        item.descr
    assert "closed" in repr(report) and "closed" in repr(item)


def test_items_are_timed():
    slack = 1_000_000  # the library's clock may be calibrated apart from Python's by a little
    before = time.time_ns()
    with Report("R") as report:
        with report.item("a.dat", Type.FILE) as file:
            assert file.times_ns[1] is None and file.end is None  # open
            report.info("read")
            added = report.add_item("Front", Type.MODEL)
        after = time.time_ns()
        root_begin, root_end = report.root.times_ns
        file_begin, file_end = file.times_ns
        message_begin, message_end = report[1].times_ns
        added_begin, added_end = added.times_ns
        assert root_end is None and report.root.end is None
        assert before - slack <= root_begin <= file_begin <= message_begin <= message_end \
            <= added_begin <= added_end <= file_end <= after + slack
        assert file.begin.tzinfo is datetime.timezone.utc
        assert abs(file.begin.timestamp() * 1e9 - file_begin) < 2000
        assert abs(file.end.timestamp() * 1e9 - file_end) < 2000
        report.clear()
        with pytest.raises(IndexError):
            file.times_ns


def test_fields_keep_their_kinds_and_go_into_json():
    import json

    with Report("R") as report:
        file = report.add_item("a.dat", Type.FILE)
        assert file.set_field("points", 3184) is file
        file.set_field("gap_mm", 0.45).set_field("ok", True).set_field("host", "cutter\0-7")
        file.set_field("points", -2**63)
        report.root.set_field("night", "mardi \udcff")  # bytes that are not UTF-8 come back
        assert dict(file.fields) == {"points": -2**63, "gap_mm": 0.45, "ok": True,
                                     "host": "cutter\0-7"}
        assert list(file.fields) == ["points", "gap_mm", "ok", "host"]
        assert type(file.fields["ok"]) is bool and type(file.fields["points"]) is int
        assert report.root.fields["night"] == "mardi \udcff"
        with pytest.raises(TypeError):
            file.fields["new"] = 1  # a copy, read-only
        for bad, error in ((2**63, ValueError), (None, TypeError), (b"x", TypeError)):
            with pytest.raises(error):
                file.set_field("bad", bad)
        document = json.loads(report.to_json())
        assert document["items"][0]["fields"][1] == {"key": "gap_mm", "real": 0.45}
        report.clear()
        assert report.root.fields["night"] == "mardi \udcff"  # the root keeps its fields
