"""The installed package: bundled libraries, typing marker, the companion hook."""
import ctypes
import os
import re
import threading
from pathlib import Path

import pytest

import runjournal
from runjournal import Report, Status, Type

PACKAGE = Path(runjournal.__file__).resolve().parent


def loaded_objects():
    with open("/proc/self/maps", encoding="utf-8") as maps:
        return {line.split()[-1] for line in maps if "/" in line}


def test_libraries_come_from_the_package():
    assert not os.environ.get("LD_LIBRARY_PATH")
    objects = loaded_objects()
    for name in ("librunjournal.so.4", "libtessel.so"):
        bundled = str(PACKAGE / "_lib" / name)
        assert bundled in objects
        assert not [o for o in objects if o.endswith("/" + name) and o != bundled]


def test_typed_and_documented():
    assert (PACKAGE / "py.typed").is_file()
    for name in runjournal.__all__:
        assert getattr(runjournal, name).__doc__, name
    assert Report.add_item.__annotations__["return"] == "Item" or \
        Report.add_item.__annotations__["return"].__name__ == "Item"


def companion_report(level, text):
    """Makes the companion library report, as it does inside a host."""
    tessel = ctypes.CDLL(str(PACKAGE / "_lib" / "libtessel.so"))
    report = tessel._ZN9TesselDll6ReportENS_10HookReport5LevelEPKc
    report.argtypes = [ctypes.c_int, ctypes.c_char_p]
    report.restype = None
    report(level, text)


LEVEL_WARNING, LEVEL_ERROR, LEVEL_INFO = 0, 1, 2


def test_companion_messages_reach_a_hooked_report():
    with Report("R") as report:
        file = report.open_item("a.dat", Type.FILE)
        companion_report(LEVEL_WARNING, b"before the hook")
        report.hook_tessel()
        report.hook_tessel()  # hooking twice hooks once
        companion_report(LEVEL_WARNING, b"seam open")
        companion_report(LEVEL_ERROR, b"no rule table")
        companion_report(LEVEL_INFO, b"ignored")
        report.unhook_tessel()
        companion_report(LEVEL_ERROR, b"after the hook")
        assert [(i.parent, i.status, i.descr) for i in report][1:] == [
            (file, Status.WARNING, "seam open"), (file, Status.FATAL, "no rule table")]
        report.hook_tessel()
    # Closing the report ends its hook: the companion library reports to no one.
    companion_report(LEVEL_WARNING, b"after close")


def test_text_is_whole_while_companion_messages_arrive():
    # The companion library reports on its own thread while the text form is
    # read: each text is whole, and has every message that came before it.
    messages = 2000
    with Report("R") as report:
        report.open_item("a.dat", Type.FILE)
        report.hook_tessel()
        sender = threading.Thread(target=lambda: [
            companion_report(LEVEL_WARNING, b"seam open") for _ in range(messages)])
        sender.start()
        lines, reads = 2, 0
        while sender.is_alive() or reads == 0:
            text = report.text()
            reads += 1
            assert text.endswith("\n")
            now = text.count("\n")
            assert lines <= now <= messages + 2
            lines = now
        sender.join()
        report.unhook_tessel()
        assert report.text().count("seam open") == messages


def test_versions_and_names_agree_with_the_library():
    from runjournal import _capi
    version = runjournal.library_version()
    assert re.fullmatch(r"\d+\.\d+\.\d+\.\d+", version)
    assert version.startswith(runjournal.__version__ + ".")
    for enum, name_of in ((runjournal.Type, _capi.lib.rj_type_name),
                          (runjournal.Status, _capi.lib.rj_item_status_name),
                          (runjournal.Saved, _capi.lib.rj_saved_name)):
        for member in enum:
            assert name_of(member).decode("ascii") == member.name
        assert name_of(max(enum) + 1) == b""  # the enum knows every value the library names


SHORTENED_WARNING = """
from runjournal import Report, Type
with Report("R") as report:
    report.add_item("A model name longer than twenty bytes", Type.MODEL)
    print(" | ".join(item.descr for item in report))
"""


def test_the_german_translation_comes_with_the_package_and_is_staged_on_demand(tmp_path):
    import shutil
    import subprocess
    import sys

    assert runjournal.translations() == ["de"]
    assert not (PACKAGE / "_lib" / "RunJournalRes.dll").exists()  # English until staged
    # A copy of the installed package, so that staging leaves the one under test alone.
    shutil.copytree(PACKAGE, tmp_path / "runjournal")

    def run(code):
        return subprocess.run([sys.executable, "-c", code], cwd=tmp_path, check=True,
                              capture_output=True, text=True,
                              env={**os.environ, "PYTHONPATH": str(tmp_path)}).stdout

    assert "was truncated" in run(SHORTENED_WARNING)
    run("import runjournal; runjournal.stage_translation('de')")
    assert "wurde auf" in run(SHORTENED_WARNING)
    run("import runjournal; runjournal.stage_translation(None)")
    assert "was truncated" in run(SHORTENED_WARNING)
    with pytest.raises(ValueError, match="carries de"):
        runjournal.stage_translation("fr")
