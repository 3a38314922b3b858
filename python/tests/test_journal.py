"""Journals: written from Python or by a C++ host, read back with load()."""
import json
import os
import subprocess
import sys
import time

import pytest

import runjournal
from runjournal import BadJournalError, Report, Status, Type

from conftest import NIGHT_BATCH_TEXT, build_night_batch


def snapshot(report):
    """Everything the package shows of a report's items."""
    items = [report.root] + list(report)
    return ([(i.index, i.type, i.status, i.saved, i.descr_bytes, i.errors, i.warnings,
              i.parent.index if i.parent else None, i.times_ns) for i in items],
            report.current.index, report.text_bytes())


def test_a_journal_rebuilds_the_report(tmp_path):
    path = tmp_path / "night.rjl"
    before = time.time_ns()
    with Report("Night batch") as report:
        report.start_journal(path)
        build_night_batch(report)
        report.open_item("still open", Type.ACTIVITY)
        report.refresh()
        written = snapshot(report)

        # Read while the writer still holds it: everything so far, no end mark.
        with runjournal.load(path) as live:
            assert snapshot(live) == written
            assert live.load_info.ended_cleanly is False
        report.sync_journal()
        report.stop_journal()
        assert report.journal_error is None

    with runjournal.load(str(path)) as loaded:
        assert snapshot(loaded) == written
        assert loaded.current.descr == "still open"
        info = loaded.load_info
        assert info.ended_cleanly is True
        assert info.records > 0 and info.torn_bytes == 0 and info.damaged_offset is None
        assert info.library_version == runjournal.library_version()
        assert info.format_version >= 1
        assert before - 1_000_000 <= info.start_ns <= time.time_ns() + 1_000_000
        assert abs(info.start.timestamp() * 1e9 - info.start_ns) < 2000
    assert Report("made").load_info is None


def run_host(path, *extra):
    host = os.environ.get("RJ_JOURNAL_HOST")
    if not host:
        pytest.skip("RJ_JOURNAL_HOST names no C++ host")
    result = subprocess.run([host, str(path), *extra], capture_output=True)
    text, _, times = result.stdout.partition(b"--- times ---\n")
    return result.returncode, text, [tuple(int(v) for v in line.split())
                                     for line in times.splitlines()]


@pytest.mark.parametrize("mode, returncode, ended", [((), 0, True), (("--crash",), -9, False)])
def test_a_cpp_hosts_journal_reads_in_python(tmp_path, mode, returncode, ended):
    path = tmp_path / "host.rjl"
    status, text, times = run_host(path, *mode)
    assert status == returncode
    with runjournal.load(path) as report:
        assert report.load_info.ended_cleanly is ended
        assert report.text_bytes() == text
        assert [(i.index,) + (i.times_ns[0], -1 if i.times_ns[1] is None else i.times_ns[1])
                for i in [report.root] + list(report)] == times
        latin1 = report[3]
        assert latin1.descr_bytes == b"caf\xe9 r\xe9sum\xe9 (Latin-1 bytes)"
        assert latin1.descr == "caf\udce9 r\udce9sum\udce9 (Latin-1 bytes)"
        assert report.current.descr == "Blouse"
        assert (report.root.status, report.root.errors, report.root.warnings) == \
            (Status.FATAL, 1, 1)


def damaged_copy(tmp_path):
    """A stopped journal of many items with one byte of a description in
    the middle changed. (A description byte, not any byte: where the records
    fall depends on the times they carry, and a changed length field reads
    as the torn end of the file, which is not what this test is about.)"""
    path = tmp_path / "whole.rjl"
    with Report("R") as report:
        report.start_journal(path)
        for i in range(200):
            report.add_item("file %d" % i, Type.FILE)
    data = bytearray(path.read_bytes())
    position = data.index(b"file 100")
    data[position] ^= 0xFF
    damaged = tmp_path / "damaged.rjl"
    damaged.write_bytes(bytes(data))
    return damaged, position


def test_damage_in_the_middle_is_refused_or_salvaged(tmp_path):
    path, position = damaged_copy(tmp_path)
    with pytest.raises(BadJournalError) as caught:
        runjournal.load(path)
    assert isinstance(caught.value, ValueError)
    assert caught.value.path == str(path) and str(path) in str(caught.value)
    assert 0 < caught.value.offset <= position
    with runjournal.load(path, salvage=True) as salvaged:
        assert salvaged.load_info.damaged_offset == caught.value.offset
        assert 0 < len(salvaged) < 200
        assert [item.descr for item in salvaged] == ["file %d" % i for i in range(len(salvaged))]


BAD_JOURNAL_CALLS = [
    # what, call given a fresh folder, exception
    ("start on a path that exists",
     lambda d: Report("R").start_journal(d / "exists"), FileExistsError),
    ("start in a folder that is missing",
     lambda d: Report("R").start_journal(d / "missing" / "j.rjl"), FileNotFoundError),
    ("start with a NUL in the path", lambda d: Report("R").start_journal("a\0b"), ValueError),
    ("start with a path of the wrong type", lambda d: Report("R").start_journal(5), TypeError),
    ("load a missing file", lambda d: runjournal.load(d / "missing.rjl"), FileNotFoundError),
    ("load a folder", lambda d: runjournal.load(d), IsADirectoryError),
    ("load a file that is no journal", lambda d: runjournal.load(d / "exists"), BadJournalError),
    ("load an empty file", lambda d: runjournal.load(d / "empty"), BadJournalError),
    ("load with a path of the wrong type", lambda d: runjournal.load(None), TypeError),
]


@pytest.mark.parametrize("what, call, exception", BAD_JOURNAL_CALLS,
                         ids=[c[0] for c in BAD_JOURNAL_CALLS])
def test_bad_journal_calls_raise(tmp_path, what, call, exception):
    (tmp_path / "exists").write_bytes(b"not a journal, just some bytes of text\n" * 4)
    (tmp_path / "empty").write_bytes(b"")
    with pytest.raises(exception) as caught:
        call(tmp_path)
    if issubclass(exception, OSError):
        assert caught.value.filename and str(tmp_path) in caught.value.filename
    assert (tmp_path / "exists").read_bytes().startswith(b"not a journal")


def test_command_prints_a_journals_text_form(tmp_path):
    path = tmp_path / "night.rjl"
    with Report("Night batch") as report:
        report.start_journal(path)
        build_night_batch(report)
    command = [sys.executable, "-m", "runjournal"]
    shown = subprocess.run(command + [str(path)], capture_output=True, check=True)
    assert shown.stdout.decode() == NIGHT_BATCH_TEXT
    rolled = subprocess.run(command + ["--min", "FATAL", "--info", str(path)],
                            capture_output=True, check=True)
    assert rolled.stdout == (b"Night batch \n    MODEL: Blouse (NOT_SAVED) \n"
                             b"        FATAL: Rule table not found \n")
    assert b"ended cleanly" in rolled.stderr
    # The same as the installed command.
    script = os.path.join(os.path.dirname(sys.executable), "runjournal")
    for runner in (command, [script]):
        missing = subprocess.run(runner + [str(tmp_path / "missing.rjl")], capture_output=True)
        assert missing.returncode == 2
        assert missing.stderr == b"rj: %s: no such file or directory\n" % bytes(
            tmp_path / "missing.rjl")
        assert subprocess.run(runner + [str(path)], capture_output=True,
                              check=True).stdout.decode() == NIGHT_BATCH_TEXT


NIGHT_LINES = NIGHT_BATCH_TEXT.splitlines(keepends=True)
COMMAND_CASES = [
    # rj text's options, as rj text answers them
    (["--min", "error"], 0, "".join(NIGHT_LINES[i] for i in (0, 5, 7))),
    (["--min", "warning", "--depth", "1"], 0, None),
    (["-n", "2"], 0, "".join(NIGHT_LINES[6:])),
    (["-n", "0"], 0, ""),
    (["--since", "-1h", "-n", "1"], 0, NIGHT_LINES[7]),
    (["--until", "2000-01-01"], 0, ""),
    (["--om", "--min", "fatal"], 0, None),
    (["--min", "severe"], 64, None),
    (["--since", "last tuesday"], 64, None),
    (["--no-such-option"], 64, None),
]


@pytest.mark.parametrize("options, code, expected", COMMAND_CASES,
                         ids=[" ".join(c[0]) for c in COMMAND_CASES])
def test_command_takes_rj_texts_options_and_exit_codes(tmp_path, options, code, expected):
    path = tmp_path / "night.rjl"
    with Report("Night batch") as report:
        report.start_journal(path)
        build_night_batch(report)
    result = subprocess.run([sys.executable, "-m", "runjournal", str(path)] + options,
                            capture_output=True)
    assert result.returncode == code, result.stderr
    if expected is not None:
        assert result.stdout.decode() == expected
    if code == 0 and expected is None:
        with runjournal.load(path) as loaded:
            loaded.refresh()
            shown = loaded.om() if "--om" in options else loaded
            shown.refresh()
            status = Status.FATAL if "fatal" in options else Status.WARNING
            depth = 1 if "--depth" in options else 0
            assert result.stdout == shown.text_bytes(min_status=status, depth=depth)


def test_command_reads_json_rolls_up_and_says_when_a_journal_was_cut_short(tmp_path):
    path = tmp_path / "crash.rjl"
    host = ("import sys, os, runjournal\n"
            "r = runjournal.Report('Night batch')\n"
            "r.start_journal(sys.argv[1])\n"
            "i = r.add_item('shirt.dat', runjournal.Type.FILE)\n"
            "r.add_item('Rule table not found', runjournal.Type.MESSAGE, "
            "runjournal.Status.FATAL, parent=i.index)\n"
            "r.sync_journal()\n"
            "os._exit(0)\n")
    subprocess.run([sys.executable, "-c", host, str(path)], check=True)
    command = [sys.executable, "-m", "runjournal"]
    result = subprocess.run(command + ["--min", "fatal", str(path)], capture_output=True)
    assert result.returncode == 0
    # Rolled up: the file is FATAL though its host never refreshed.
    assert result.stdout == (b"Night batch \n    FILE: shirt.dat \n"
                             b"        FATAL: Rule table not found \n")
    assert result.stderr.startswith(b"rj: %s: no end mark" % bytes(path))
    with runjournal.load(path) as loaded:
        loaded.write(tmp_path / "crash.json")
    from_json = subprocess.run(command + ["--min", "fatal", str(tmp_path / "crash.json")],
                               capture_output=True, check=True)
    assert from_json.stdout == result.stdout
    lines = subprocess.run(command + ["-o", "json", str(path)], capture_output=True,
                           check=True).stdout.splitlines()
    assert [json.loads(line)["description"] for line in lines] == ["shirt.dat",
                                                                   "Rule table not found"]
    folder = subprocess.run(command + [str(tmp_path)], capture_output=True)
    assert folder.returncode == 2
    assert folder.stderr == b"rj: %s: is a directory\n" % bytes(tmp_path)