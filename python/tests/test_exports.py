"""The exchange formats and the difference of two runs."""
import json
import subprocess
import sys
import tracemalloc
import xml.etree.ElementTree as ElementTree

import pytest

import runjournal
from runjournal import (BadDocumentError, DiffKind, Format, PathStep, Report, Saved, Status, Type)

from conftest import REPOSITORY, build_night_batch

SCHEMAS = REPOSITORY / "docs" / "schema"


def validator(name):
    jsonschema = pytest.importorskip("jsonschema")
    schema = json.loads((SCHEMAS / name).read_text(encoding="utf-8"))
    return jsonschema.Draft202012Validator(schema)


def snapshot(report):
    items = [report.root] + list(report)
    return ([(i.index, i.type, i.status, i.saved, i.descr_bytes, i.errors, i.warnings,
              i.times_ns) for i in items], report.current.index, report.text_bytes())


@pytest.fixture
def batch():
    with Report("Night batch") as report:
        build_night_batch(report)
        report.add_item(b"caf\xe9.dat", Type.FILE)  # not UTF-8
        report.refresh()
        yield report


def test_json_is_the_schemas_and_reads_back(batch, tmp_path):
    document = batch.to_json()
    parsed = json.loads(document)
    validator("report.schema.json").validate(parsed)
    assert parsed["journal"] is None
    assert [item["description"] for item in parsed["items"]] == \
        [item.descr.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
         for item in batch]
    assert parsed["items"][-1]["description_base64"]  # the bytes that are not UTF-8

    path = tmp_path / "night.json"
    batch.write(path)
    assert path.read_text(encoding="utf-8") == document
    with runjournal.read_json(path) as back:
        assert snapshot(back) == snapshot(batch)
        assert back.load_info is None


def test_a_loaded_journal_carries_its_header_into_json(tmp_path):
    path = tmp_path / "night.rjl"
    with Report("Night batch") as report:
        report.start_journal(path)
        build_night_batch(report)
    with runjournal.load(path) as loaded:
        header = json.loads(loaded.to_json())["journal"]
        info = loaded.load_info
        assert (header["records"], header["ended_cleanly"], header["start_ns"]) == \
            (info.records, True, info.start_ns)
        loaded.write(tmp_path / "night.json")
    with runjournal.read_json(tmp_path / "night.json") as back:
        assert back.load_info == info


def test_junit_otlp_and_trace_parse(batch):
    suites = ElementTree.fromstring(batch.to_junit())
    failures = suites.findall(".//failure")
    assert len(failures) == 1 and "Rule table not found" in ElementTree.tostring(
        failures[0], encoding="unicode")
    lines = batch.to_otlp().splitlines()
    assert lines and all("resourceSpans" in json.loads(line) or "resourceLogs" in json.loads(line)
                         for line in lines)
    trace = json.loads(batch.to_trace())
    events = trace["traceEvents"] if isinstance(trace, dict) else trace
    complete = [event for event in events if event.get("ph") == "X"]
    assert {event["name"] for event in complete} >= {"Import", "shirt.dat", "Blouse"}
    assert batch.export_bytes(Format.TRACE) == batch.to_trace().encode()


def build_run(descr, fatal_in_front, warning_in_back, extra):
    report = Report(descr)
    with report.item("batch1", Type.FILE, saved=Saved.SAVED):
        with report.item("Front", Type.MODEL):
            if fatal_in_front:
                report.error("Rule table not found", Type.MODEL)
        with report.item("back", Type.MODEL):
            if warning_in_back:
                report.warning("Seam allowance missing", Type.MODEL)
        if extra:
            report.add_item(extra, Type.MODEL)
    report.refresh()
    return report


def timed_run(folder, name, duration_ns):
    """A run of one file that took `duration_ns`, read from its JSON form."""
    start = 1797552000000000000
    path = folder / (name + ".json")
    path.write_text(json.dumps({
        "format": "runjournal-report", "format_version": 1, "journal": None,
        "description": name, "current_item": -1, "item_count": 1,
        "root": {"type_value": 1, "status_value": 0, "saved_value": 0, "errors": 0,
                 "warnings": 0, "begin_ns": start, "end_ns": start + duration_ns},
        "items": [{"index": 0, "parent": -1, "type_value": 3, "status_value": 0,
                   "saved_value": 0, "errors": 0, "warnings": 0, "begin_ns": start,
                   "end_ns": start + duration_ns, "description": "batch1"}]}))
    return runjournal.read_json(path)


def test_diff_leaves_out_of_the_timing_what_took_under_a_millisecond(tmp_path):
    # 0.4 ms against 0.9 ms: slower by half, but under the default of 1 ms
    # that rj diff and the C and C++ interfaces leave out.
    with timed_run(tmp_path, "base", 400_000) as base, \
            timed_run(tmp_path, "new", 900_000) as new:
        slower = lambda d: [x.kind for x in d]  # noqa: E731
        assert slower(runjournal.diff(base, new, slower_percent=50)) == []
        assert slower(runjournal.diff(base, new, slower_percent=50,
                                      min_duration_ns=1_000_000)) == []
        assert slower(runjournal.diff(base, new, slower_percent=50, min_duration_ns=0)) == \
            [DiffKind.SLOWER, DiffKind.SLOWER]  # the report and its file


def test_diff_of_two_runs():
    with build_run("yesterday", False, True, "Collar") as base, \
            build_run("today", True, False, "Cuff") as new:
        differences = runjournal.diff(base, new)
        found = {(d.kind, str(d.path), d.message, d.regression) for d in differences}
        assert (DiffKind.NEW_FATAL, "FILE batch1 / MODEL Front", "Rule table not found",
                True) in found
        assert (DiffKind.RESOLVED_WARNING, "FILE batch1 / MODEL back",
                "Seam allowance missing", False) in found
        assert (DiffKind.OBJECT_ADDED, "FILE batch1 / MODEL Cuff", "", False) in found
        assert (DiffKind.OBJECT_REMOVED, "FILE batch1 / MODEL Collar", "", False) in found
        status = [d for d in differences if d.kind == DiffKind.STATUS_CHANGED
                  and str(d.path) == "FILE batch1 / MODEL Front"]
        assert status and (status[0].base_status, status[0].new_status) == \
            (Status.INFO, Status.FATAL)
        assert differences.regressions == sum(d.regression for d in differences) > 0

        text = differences.text()
        assert "FILE batch1 / MODEL Front" in text and "Rule table not found" in text
        only = differences.text(regressions_only=True)
        assert "Seam allowance missing" not in only and "Rule table not found" in only
        document = json.loads(differences.text(json=True))
        validator("diff.schema.json").validate(document)
        assert document["regressions"] == differences.regressions

        # The path is its steps; the printed form joins them.
        front = [d for d in differences if str(d.path) == "FILE batch1 / MODEL Front"][0]
        assert front.path == (PathStep(Type.FILE, "batch1"), PathStep(Type.MODEL, "Front"))

        # Names that differ in case only name the same objects.
        with build_run("yesterday", False, True, "COLLAR") as same:
            assert len(runjournal.diff(base, same)) == 0
        assert runjournal.diff(new, base).regressions == 2  # the other way round



def test_diff_paths_keep_descriptions_that_hold_the_separator():
    """FILE "x" > MODEL "a / MODEL b" and FILE "x / MODEL a" > MODEL "b"
    print alike; their steps tell them apart."""
    def run(outer, inner):
        report = Report("run")
        with report.item(outer, Type.FILE):
            report.add_item(inner, Type.MODEL)
        return report

    with run("x", "a / MODEL b") as base, run("x / MODEL a", "b") as new:
        paths = {d.path for d in runjournal.diff(base, new) if len(d.path) == 2}
        assert paths == {(PathStep(Type.FILE, "x"), PathStep(Type.MODEL, "a / MODEL b")),
                         (PathStep(Type.FILE, "x / MODEL a"), PathStep(Type.MODEL, "b"))}
        assert {str(path) for path in paths} == {"FILE x / MODEL a / MODEL b"}
    with Report("a") as one, Report("b") as other:
        other.add_item("added", Type.FILE)
        (added,) = runjournal.diff(one, other)
        assert str(added.path) == "FILE added" and added.path[0].descr == "added"


def test_two_deep_chains_diff_in_memory_in_proportion_to_their_depth():
    """Two chains of 8,000 nested files that differ in every status: 8,000
    differences whose paths, held whole, would be 32 million steps. Each path
    shares the one above it, so the diff and every path in it hold each
    object once; a printed path is made when asked for."""
    depth = 8000
    with Report("base") as base, Report("now") as now:
        for _ in range(depth):
            base.open_item("file", Type.FILE)
            now.open_item("file", Type.FILE, Status.WARNING)
        tracemalloc.start()
        try:
            differences = runjournal.diff(base, now)
            deepest = differences[-1].path
            assert str(deepest) == " / ".join(["FILE file"] * depth)
            peak = tracemalloc.get_traced_memory()[1]
        finally:
            tracemalloc.stop()
        assert peak < 16 << 20, "%d bytes at the peak" % peak
        assert [len(d.path) for d in differences] == list(range(1, depth + 1))
        assert deepest.parent is differences[-2].path
        assert str(differences[0].path.parent) == "(report)"
        assert deepest[0] == deepest[-1] == PathStep(Type.FILE, "file")
        assert sum(1 for _ in deepest) == depth
        assert deepest == tuple(deepest) and hash(deepest) == hash(tuple(deepest))
        assert deepest != differences[-2].path
        with pytest.raises(IndexError):
            deepest[depth]


BAD_EXPORT_CALLS = [
    ("an unknown format", lambda r, d: r.export_bytes(9), ValueError),
    ("a format as a name", lambda r, d: r.write(d / "x", "JSON"), ValueError),
    ("write into a missing folder", lambda r, d: r.write(d / "missing" / "x.json"),
     FileNotFoundError),
    ("write a folder", lambda r, d: r.write(d), IsADirectoryError),
    ("read a missing document", lambda r, d: runjournal.read_json(d / "missing.json"),
     FileNotFoundError),
    ("read a document that is no report", lambda r, d: runjournal.read_json(d / "other.json"),
     BadDocumentError),
    ("read a file that is no JSON", lambda r, d: runjournal.read_json(d / "text"),
     BadDocumentError),
    ("diff with a negative threshold",
     lambda r, d: runjournal.diff(r, r, slower_percent=-1.0), ValueError),
    ("diff with a closed report", lambda r, d: runjournal.diff(r, closed_report()), ValueError),
]


def closed_report():
    report = Report("closed")
    report.close()
    return report


@pytest.mark.parametrize("what, call, exception", BAD_EXPORT_CALLS,
                         ids=[c[0] for c in BAD_EXPORT_CALLS])
def test_bad_export_calls_raise(batch, tmp_path, what, call, exception):
    (tmp_path / "other.json").write_text('{"format": "something else"}', encoding="utf-8")
    (tmp_path / "text").write_text("no JSON at all", encoding="utf-8")
    before = snapshot(batch)
    with pytest.raises(exception):
        call(batch, tmp_path)
    assert snapshot(batch) == before


def test_write_replaces_the_file_whole_never_through_a_link(tmp_path, night_batch):
    victim = tmp_path / "victim"
    victim.write_text("victim")
    out = tmp_path / "night.json"
    out.symlink_to(victim)
    night_batch.write(out)
    assert victim.read_text() == "victim"
    assert not out.is_symlink() and out.read_text() == night_batch.to_json()
    # A failed write (a file-size limit here; a full disk alike) keeps the file as it was
    # and says why, with the errno of the failing call.
    out.write_text("previous")
    writer = ("import errno, resource, signal, sys, runjournal\n"
              "signal.signal(signal.SIGXFSZ, signal.SIG_IGN)\n"
              "resource.setrlimit(resource.RLIMIT_FSIZE, (64, 64))\n"
              "r = runjournal.Report('Night batch')\n"
              "for i in range(100): r.add_item('item %d' % i, runjournal.Type.FILE)\n"
              "try:\n"
              "    r.write(sys.argv[1])\n"
              "except OSError as e:\n"
              "    print(errno.errorcode[e.errno], e.filename)\n")
    result = subprocess.run([sys.executable, "-c", writer, str(out)], capture_output=True,
                            text=True, check=True)
    assert result.stdout == "EFBIG %s\n" % out, result.stderr
    assert out.read_text() == "previous"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["night.json", "victim"]


def test_fields_in_json_follow_the_schema_and_read_back(tmp_path):
    with Report("R") as report:
        report.root.set_field("host", "cutter-7")
        item = report.add_item("a.dat", Type.FILE)
        for key, value in (("n", 3), ("x", 2.0), ("inf", float("inf")), ("ok", False),
                           ("bad \udcff", "t \udcfe")):
            item.set_field(key, value)
        document = json.loads(report.to_json())
        validator("report.schema.json").validate(document)
        report.write(tmp_path / "r.json")
        with runjournal.read_json(tmp_path / "r.json") as back:
            assert dict(back[0].fields) == dict(item.fields)
            assert dict(back.root.fields) == {"host": "cutter-7"}


def test_diff_of_fields_with_thresholds():
    def run(gap, points, host=None):
        report = Report("run")
        front = report.add_item("Front", Type.MODEL)
        front.set_field("gap_mm", gap).set_field("points", points)
        if host is not None:
            front.set_field("host", host)
        return report

    with run(0.45, 3184, "node-1") as base, run(0.52, 3000) as new:
        changed = {d.field: d for d in runjournal.diff(base, new)}
        assert set(changed) == {"gap_mm", "points", "host"}
        gap = changed["gap_mm"]
        assert (gap.kind, gap.message, str(gap.path)) == \
            (DiffKind.FIELD_CHANGED, "gap_mm", "MODEL Front")
        assert (gap.base_value, gap.new_value, gap.regression) == (0.45, 0.52, False)
        assert (changed["points"].base_value, changed["points"].new_value) == (3184, 3000)
        assert (changed["host"].base_value, changed["host"].new_value) == ("node-1", None)
        # Thresholds: within is left out, beyond is a regression.
        cases = [({"gap_mm": "+20%"}, {"points", "host"}, 0),
                 ({"gap_mm": "+10%"}, {"gap_mm", "points", "host"}, 1),
                 ({"gap_mm": 10, "points": "-5"}, {"gap_mm", "points", "host"}, 2),
                 ({"gap_mm": "-1%", "points": "+1%"}, {"host"}, 0)]
        for thresholds, keys, regressions in cases:
            differences = runjournal.diff(base, new, fields=thresholds)
            assert {d.field for d in differences} == keys, thresholds
            assert differences.regressions == regressions, thresholds
        other = [d for d in runjournal.diff(base, Report("run")) if d.field is None]
        assert other and all(d.base_value is None and d.new_value is None for d in other)
        for bad in ({"gap_mm": "+x%"}, {"": "20%"}, {"gap_mm": "20%%"}):
            with pytest.raises(ValueError, match="KEY:\\+PCT%"):
                runjournal.diff(base, new, fields=bad)
        with pytest.raises(TypeError):
            runjournal.diff(base, new, fields={"gap_mm": True})
