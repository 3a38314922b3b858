"""What is read back: the roll-up, the text form, the OM version, records."""
import pytest

from runjournal import Records, Report, Saved, Status, Type

from conftest import NIGHT_BATCH_TEXT, NIGHTLY_RUN_RECORDS


def expected_records():
    rows = []
    for line in NIGHTLY_RUN_RECORDS.read_text(encoding="utf-8").splitlines():
        if not line.startswith("#"):
            fields = line.split("\t")
            rows.append(tuple(int(v) for v in fields[:7]) + (fields[7],))
    return rows


def as_row(record):
    return (record.type, record.idx, record.parent_idx, record.status, record.saved,
            record.errors, record.warnings, record.descr)


def test_night_batch_text_form(night_batch):
    night_batch.refresh()
    assert night_batch.text() == NIGHT_BATCH_TEXT
    assert night_batch.text(min_status=Status.FATAL) == (
        "Night batch \n    MODEL: Blouse (NOT_SAVED) \n        FATAL: Rule table not found \n")
    blouse = night_batch[4]
    assert blouse.descr == "Blouse"
    assert night_batch.text(blouse, depth=2) == (
        "        MODEL: Blouse (NOT_SAVED) \n            : NT-3 \n"
        "            FATAL: Rule table not found \n")
    assert night_batch.text_bytes(blouse.index, Status.FATAL, 0) == \
        b"MODEL: Blouse (NOT_SAVED) \n    FATAL: Rule table not found \n"


def test_refresh_rolls_up_counts_and_statuses(night_batch):
    assert night_batch.root.warnings == 0 and night_batch.root.status == Status.INFO
    activity = night_batch[0]
    night_batch.refresh(activity)
    assert (activity.status, activity.errors, activity.warnings) == (Status.WARNING, 0, 1)
    assert night_batch.root.status == Status.INFO  # outside the refreshed branch
    night_batch.refresh()
    root = night_batch.root
    assert (root.status, root.errors, root.warnings) == (Status.FATAL, 1, 1)


def test_records_are_the_worked_example(nightly_run):
    records = nightly_run.records()
    assert isinstance(records, Records) and records.success is False
    assert [as_row(record) for record in records] == expected_records()
    assert records.root.descr == "Nightly run"
    sleeve = records[3]
    assert records.parent(sleeve).descr == "Front" and records.parent(records.root) is None
    # The export is a copy: the report does not change, later changes do not reach it.
    assert nightly_run.root.warnings == 0
    nightly_run.error("late", Type.FILE)
    assert [as_row(record) for record in records] == expected_records()


def test_om_version_is_a_report_of_its_own(nightly_run):
    with nightly_run.om() as om:
        assert [(item.type, item.descr) for item in om] == [
            (row[0], row[7]) for row in expected_records()[1:]]
        om.refresh()
        items = [om.root] + list(om)
        assert [(i.type, i.index, i.parent.index if i.parent else -1, i.status, i.saved,
                 i.errors, i.warnings, i.descr) for i in items] == expected_records()
        om.add_item("new", Type.FILE)
        assert len(nightly_run) == 18


def test_an_empty_report_exports_its_root_alone():
    with Report("S") as report:
        records = report.records()
        assert records.success is True and len(records) == 1
        assert (records[0].type, records[0].idx, records[0].descr) == (Type.ROOT, -1, "S")


def test_descriptions_longer_than_a_record_field():
    long = "x" * 300
    with Report("S") as report:
        item = report.add_item(long, Type.FILE, saved=Saved.SAVED)
        assert item.descr == long  # whole from the item
        record = report.records()[1]
        assert record.descr_bytes == b"x" * 256  # the record's field holds 256 bytes
        assert report.text() == "S \n    FILE: %s (SAVED) \n" % long


@pytest.mark.parametrize("descr, text", [
    ("Ärmel", "Ärmel"),
    (b"caf\xe9", "caf\udce9"),      # Latin-1 bytes: kept, decoded with surrogateescape
    ("caf\udce9", "caf\udce9"),     # and given back as the same bytes
    (b"\xff\xfe", "\udcff\udcfe"),
])
def test_text_is_bytes_underneath(descr, text):
    with Report(descr) as report:
        item = report.add_item(descr, Type.FILE)
        raw = text.encode("utf-8", "surrogateescape")
        assert (item.descr, item.descr_bytes) == (text, raw)
        assert (report.root.descr, report.root.descr_bytes) == (text, raw)
        assert report.text_bytes() == raw + b" \n    FILE: " + raw + b" \n"
        assert report.text() == text + " \n    FILE: " + text + " \n"
        assert report.records()[1].descr_bytes == raw
