"""The C interface of librunjournal through ctypes: the library, its records
and the signature of every function used, and the translation of status codes
into exceptions.

The package's own copies of the libraries (in _lib/, put there when the wheel
is built) are loaded by path, the companion library first, so that nothing
needs to be on the library path. Without them the system's loader looks for
librunjournal.so.4 as usual.
"""
import ctypes
from pathlib import Path
from typing import Callable, Dict, List, Optional, Union

from ._convert import to_str
from .errors import error_for_status

BUNDLED = Path(__file__).resolve().parent / "_lib"

ROOT_INDEX = -1
DESCR_FIELD_SIZE = 256


class RecordStruct(ctypes.Structure):
    """rj_record: 284 bytes, aligned to 4, no padding."""

    _fields_ = [
        ("m_Type", ctypes.c_int32),
        ("m_Idx", ctypes.c_int32),
        ("m_ParentIdx", ctypes.c_int32),
        ("m_Status", ctypes.c_int32),
        ("m_Saved", ctypes.c_int32),
        ("m_ErrorCount", ctypes.c_int32),
        ("m_WarningCount", ctypes.c_int32),
        ("m_Descr", ctypes.c_char * DESCR_FIELD_SIZE),
    ]

    def descr_bytes(self) -> bytes:
        """The field up to its first zero byte, or all of it."""
        return ctypes.string_at(ctypes.addressof(self) + RecordStruct.m_Descr.offset,
                                DESCR_FIELD_SIZE).split(b"\0", 1)[0]


class ExportStruct(ctypes.Structure):
    """rj_export: natural alignment."""

    _fields_ = [
        ("m_Success", ctypes.c_uint8),
        ("m_pItems", ctypes.POINTER(RecordStruct)),
        ("m_ItemCount", ctypes.c_int32),
    ]


assert ctypes.sizeof(RecordStruct) == 284


class FieldValueStruct(ctypes.Structure):
    """rj_field_value: one field's value; only its kind's members count."""

    _fields_ = [
        ("kind", ctypes.c_int32),
        ("boolean", ctypes.c_int32),
        ("integer", ctypes.c_int64),
        ("real", ctypes.c_double),
        ("text", ctypes.c_void_p),
        ("text_length", ctypes.c_size_t),
    ]


FIELD_INTEGER, FIELD_REAL, FIELD_BOOLEAN, FIELD_TEXT = 0, 1, 2, 3

FieldValue = Union[int, float, bool, str]
"""A field's value: an int (64 bits), a float, a bool or a str."""


def field_value(value: FieldValueStruct) -> FieldValue:
    """The Python value of an rj_field_value."""
    if value.kind == FIELD_INTEGER:
        return int(value.integer)
    if value.kind == FIELD_REAL:
        return float(value.real)
    if value.kind == FIELD_BOOLEAN:
        return bool(value.boolean)
    return to_str(ctypes.string_at(value.text, value.text_length) if value.text_length else b"")


def _load() -> ctypes.CDLL:
    if (BUNDLED / "librunjournal.so.4").is_file():
        # librunjournal.so.4 needs libtessel.so; once loaded by path, the
        # loader takes it by its SONAME.
        ctypes.CDLL(str(BUNDLED / "libtessel.so"))
        return ctypes.CDLL(str(BUNDLED / "librunjournal.so.4"))
    return ctypes.CDLL("librunjournal.so.4")


_P = ctypes.c_void_p
_I32 = ctypes.c_int32
_STR = ctypes.c_char_p
_SIZE = ctypes.c_size_t
_OUT_P = ctypes.POINTER(ctypes.c_void_p)
_OUT_I32 = ctypes.POINTER(ctypes.c_int32)
_OUT_SIZE = ctypes.POINTER(ctypes.c_size_t)

# name: argument types; every one returns an rj_status.
_SIGNATURES: Dict[str, List[type]] = {
    "rj_report_create": [_STR, _OUT_P],
    "rj_report_destroy": [_P],
    "rj_report_add_item": [_P, _I32, _STR, _I32, _I32, _I32, _OUT_I32],
    "rj_report_open_item": [_P, _STR, _I32, _I32, _I32, _OUT_I32],
    "rj_report_close_item": [_P, _OUT_I32],
    "rj_report_clear": [_P],
    "rj_report_info": [_P, _STR, _I32],
    "rj_report_warning": [_P, _STR, _I32],
    "rj_report_error": [_P, _STR, _I32],
    "rj_report_item_count": [_P, _OUT_I32],
    "rj_report_current_index": [_P, _OUT_I32],
    "rj_report_refresh": [_P, _I32],
    "rj_report_get_record": [_P, _I32, ctypes.POINTER(RecordStruct)],
    "rj_report_get_descr": [_P, _I32, ctypes.c_char_p, _SIZE, _OUT_SIZE],
    "rj_item_times": [_P, _I32, ctypes.POINTER(ctypes.c_int64), ctypes.POINTER(ctypes.c_int64)],
    "rj_report_text_form_alloc": [_P, _I32, _I32, _I32, _OUT_P, _OUT_SIZE],
    "rj_text_free": [_P],
    "rj_report_hook_tessel": [_P],
    "rj_report_unhook_tessel": [_P],
    "rj_report_om_version": [_P, _OUT_P],
    "rj_export_build": [_P, ctypes.POINTER(ctypes.POINTER(ExportStruct))],
    "rj_export_release": [ctypes.POINTER(ExportStruct)],
    "rj_report_start_journal": [_P, _STR, _OUT_I32],
    "rj_report_stop_journal": [_P],
    "rj_report_sync_journal": [_P],
    "rj_report_journal_error": [_P, _OUT_I32],
    "rj_journal_load": [_STR, _P, _OUT_P],
    "rj_report_write": [_P, _I32, _P, _P],
    "rj_report_write_path": [_P, _I32, _P, _STR],
    "rj_report_read_json": [_STR, _P, _OUT_P],
    "rj_diff_default_options": [_P],
    "rj_diff_reports": [_P, _P, _P, _OUT_P],
    "rj_diff_reports_with_fields": [_P, _P, _P, ctypes.POINTER(ctypes.c_char_p), _SIZE, _OUT_P],
    "rj_diff_field_values": [_P, _SIZE, _P, _OUT_I32, _P, _OUT_I32],
    "rj_diff_count": [_P, _OUT_SIZE, _OUT_SIZE],
    "rj_diff_get_linked": [_P, _SIZE, _P, _OUT_SIZE],
    "rj_diff_node": [_P, _SIZE, _OUT_SIZE, _OUT_SIZE, _OUT_I32, _OUT_P, _OUT_SIZE],
    "rj_diff_node_path_text": [_P, _SIZE, _OUT_P, _OUT_SIZE],
    "rj_diff_write": [_P, _I32, _I32, _I32, _P],
    "rj_item_set_field": [_P, _I32, _STR, _P],
    "rj_item_fields": [_P, _I32, _OUT_P],
    "rj_fields_count": [_P, _OUT_SIZE],
    "rj_fields_get": [_P, _SIZE, _OUT_P, _OUT_SIZE, _P],
    "rj_fields_release": [_P],
    "rj_diff_release": [_P],
}

lib = _load()
for _name, _argtypes in _SIGNATURES.items():
    _function = getattr(lib, _name)
    _function.argtypes = _argtypes
    _function.restype = ctypes.c_int32
# Functions that return static strings instead of a status.
for _name in ("rj_status_string", "rj_type_name", "rj_text_form_type_name",
              "rj_item_status_name", "rj_saved_name"):
    getattr(lib, _name).argtypes = [ctypes.c_int32]
    getattr(lib, _name).restype = ctypes.c_char_p
lib.rj_version.argtypes = []
lib.rj_version.restype = ctypes.c_char_p

RJ_OK = 0
RJ_BUFFER_TOO_SHORT = 3


def status_string(status: int) -> str:
    text: bytes = lib.rj_status_string(status)
    return text.decode("ascii")


def check(status: int, what: str) -> None:
    """Raises the exception for `status` unless it is RJ_OK."""
    if status != RJ_OK:
        raise error_for_status(status, "%s: %s" % (what, status_string(status)))


def read_sized(call: Callable[[Optional["ctypes.Array[ctypes.c_char]"], int, ctypes.c_size_t],
                              int],
               what: str) -> bytes:
    """Runs a call that fills a caller's buffer: first for the size, then with
    a buffer of that size."""
    size = ctypes.c_size_t()
    status = call(None, 0, size)
    if status != RJ_BUFFER_TOO_SHORT:
        check(status, what)
    buffer = ctypes.create_string_buffer(size.value)
    check(call(buffer, size.value, size), what)
    return buffer.raw[:size.value - 1]
