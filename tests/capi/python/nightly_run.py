#!/usr/bin/env python3
"""A Python host of librunjournal through ctypes.

Builds the "Nightly run" report through the C interface, exports it, reads
every record and compares it with the table of expected records; then checks
how a 300-byte description and one with a NUL inside reach their record.

Usage: nightly_run.py LIBRARY EXPECTED_RECORDS
"""
import ctypes
import sys

RJ_OK, RJ_BAD_ARGUMENT, RJ_BAD_INDEX, RJ_BUFFER_TOO_SHORT = 0, 1, 2, 3
RJ_ROOT_INDEX = -1
UNKNOWN, ROOT, ACTIVITY, FILE, MODEL, STYLE, PIECE = 0, 1, 2, 3, 4, 5, 6
MESSAGE = 9
INFO, WARNING, FATAL = 0, 1, 2
NONE, NOT_SAVED, SAVED = 0, 1, 2


class Record(ctypes.Structure):
    """rj_record: 284 bytes, the description in a 256-byte field."""
    _fields_ = [("m_Type", ctypes.c_int32), ("m_Idx", ctypes.c_int32),
                ("m_ParentIdx", ctypes.c_int32), ("m_Status", ctypes.c_int32),
                ("m_Saved", ctypes.c_int32), ("m_ErrorCount", ctypes.c_int32),
                ("m_WarningCount", ctypes.c_int32), ("m_Descr", ctypes.c_ubyte * 256)]

    def descr(self):
        """The field up to its first zero byte, or all 256 bytes."""
        return bytes(self.m_Descr).split(b"\0", 1)[0]


class Export(ctypes.Structure):
    """rj_export: natural alignment, 24 bytes on x86_64."""
    _fields_ = [("m_Success", ctypes.c_uint8), ("m_pItems", ctypes.POINTER(Record)),
                ("m_ItemCount", ctypes.c_int32)]


class RunJournalError(Exception):
    pass


class Library:
    """The functions of the C interface, each raising on a status other than RJ_OK."""

    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        P, I32, S = ctypes.c_void_p, ctypes.c_int32, ctypes.c_char_p
        signatures = {
            "rj_report_create": [S, ctypes.POINTER(P)],
            "rj_report_destroy": [P],
            "rj_report_add_item": [P, I32, S, I32, I32, I32, ctypes.POINTER(I32)],
            "rj_report_get_record": [P, I32, ctypes.POINTER(Record)],
            "rj_report_text_form": [P, I32, I32, I32, ctypes.c_char_p, ctypes.c_size_t,
                                    ctypes.POINTER(ctypes.c_size_t)],
            "rj_export_build": [P, ctypes.POINTER(ctypes.POINTER(Export))],
            "rj_export_release": [ctypes.POINTER(Export)],
        }
        for name, argtypes in signatures.items():
            function = getattr(self.lib, name)
            function.argtypes = argtypes
            function.restype = ctypes.c_int32
        self.lib.rj_status_string.argtypes = [ctypes.c_int32]
        self.lib.rj_status_string.restype = ctypes.c_char_p

    def call(self, name, *args, allowed=(RJ_OK,)):
        status = getattr(self.lib, name)(*args)
        if status not in allowed:
            raise RunJournalError("%s: %s" % (name, self.lib.rj_status_string(status).decode()))
        return status

    def create(self, descr):
        report = ctypes.c_void_p()
        self.call("rj_report_create", descr, ctypes.byref(report))
        return report

    def add_item(self, report, parent, descr, kind, status, saved):
        idx = ctypes.c_int32()
        self.call("rj_report_add_item", report, parent, descr, kind, status, saved,
                  ctypes.byref(idx))
        return idx.value

    def text_form(self, report, idx, min_status, depth):
        size = ctypes.c_size_t()
        self.call("rj_report_text_form", report, idx, min_status, depth, None, 0,
                  ctypes.byref(size), allowed=(RJ_BUFFER_TOO_SHORT,))
        buffer = ctypes.create_string_buffer(size.value)
        self.call("rj_report_text_form", report, idx, min_status, depth, buffer, size,
                  ctypes.byref(size))
        return buffer.value

    def export(self, report):
        """The records of the report's export, and its success flag."""
        exp = ctypes.POINTER(Export)()
        self.call("rj_export_build", report, ctypes.byref(exp))
        try:
            records = [Record.from_buffer_copy(exp.contents.m_pItems[i])
                       for i in range(exp.contents.m_ItemCount)]
            return exp.contents.m_Success, records
        finally:
            self.call("rj_export_release", exp)


NIGHTLY_RUN = [  # parent, type, description, status, saved
    (-1, ACTIVITY, b"Import", INFO, NONE),
    (0, FILE, b"batch1", INFO, NONE),
    (1, STYLE, b"Jacket", INFO, NONE),
    (2, MODEL, b"Front", INFO, NONE),
    (3, PIECE, b"Sleeve", INFO, NONE),
    (4, MESSAGE, b"Rule not found", WARNING, NONE),
    (3, PIECE, b"Collar", INFO, NONE),
    (2, MODEL, b"FRONT", INFO, NOT_SAVED),
    (7, PIECE, b"sleeve", WARNING, NONE),
    (1, PIECE, b"Pocket", INFO, NONE),
    (1, MESSAGE, b"Done", INFO, NONE),
    (0, MESSAGE, b"Import finished", INFO, NONE),
    (-1, ACTIVITY, b"Check", INFO, NONE),
    (12, FILE, b"batch1", INFO, SAVED),
    (13, MODEL, b"Back", INFO, NONE),
    (14, FILE, b"extra", INFO, NONE),
    (15, MESSAGE, b"Lost", FATAL, NONE),
    (13, MESSAGE, b"Done", WARNING, NONE),
]


def expected_records(path):
    with open(path, encoding="utf-8") as table:
        rows = [line.rstrip("\n").split("\t") for line in table if not line.startswith("#")]
    return [tuple(int(v) for v in row[:7]) + (row[7].encode(),) for row in rows]


def as_row(record):
    return (record.m_Type, record.m_Idx, record.m_ParentIdx, record.m_Status, record.m_Saved,
            record.m_ErrorCount, record.m_WarningCount, record.descr())


def main(library_path, table_path):
    rj = Library(library_path)
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    report = rj.create(b"Nightly run")
    try:
        for i, (parent, kind, descr, status, saved) in enumerate(NIGHTLY_RUN):
            check(rj.add_item(report, parent, descr, kind, status, saved) == i, "index %d" % i)
        success, records = rj.export(report)
        check(success == 0, "m_Success is 0")
        expected = expected_records(table_path)
        check(len(records) == 10 and len(expected) == 10, "10 records")
        for position, (record, want) in enumerate(zip(records, expected)):
            check(as_row(record) == want, "record %d: %r, expected %r"
                  % (position, as_row(record), want))

        # A bad call returns its code and changes nothing.
        record = Record()
        status = rj.call("rj_report_get_record", report, 18, ctypes.byref(record),
                         allowed=(RJ_BAD_INDEX,))
        check(status == RJ_BAD_INDEX and record.m_Type == 0, "index 18 is refused")
        text = rj.text_form(report, 13, INFO, 0)
        check(text == b"FILE: batch1 (SAVED) \n    MODEL: Back \n        FILE: extra \n"
              b"            FATAL: Lost \n    WARNING: Done \n", "text form %r" % text)
    finally:
        rj.call("rj_report_destroy", report)

    descriptions = [
        (b"x" * 300, b"x" * 256),        # fills the field, no zero byte
        (b"ab\0cd", b"ab" + b"\0" * 254),  # the text ends at the NUL
    ]
    for descr, field in descriptions:
        report = rj.create(b"S")
        try:
            rj.add_item(report, RJ_ROOT_INDEX, descr, FILE, INFO, NONE)
            success, records = rj.export(report)
        finally:
            rj.call("rj_report_destroy", report)
        check(success == 1 and len(records) == 2, "one file exported")
        check(bytes(records[1].m_Descr) == field, "m_Descr of %d bytes" % len(descr))
        check(records[1].descr() == field.split(b"\0", 1)[0], "description of %d bytes"
              % len(descr))

    for failure in failures:
        print("FAILED:", failure)
    print("nightly_run.py: %s" % ("%d checks failed" % len(failures) if failures else "all passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: nightly_run.py LIBRARY EXPECTED_RECORDS")
    sys.exit(main(sys.argv[1], sys.argv[2]))
