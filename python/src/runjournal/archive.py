"""runjournal.archive: the run archive, over librunjournal_archive's C interface.

    from runjournal.archive import Archive

    with Archive("runs.db") as archive:          # or "clickhouse://HOST:PORT/DB"
        archive.add(["night-batch.rjl"], host="host-a")
        for row in archive.failing(since=datetime(2026, 12, 1, tzinfo=timezone.utc)):
            print(row["object"], row["failed_runs"])

Each query returns a list of dicts, one per row, with the fields that
`rj archive QUERY --json` prints (ids as hexadecimal strings, times and
durations as integers of nanoseconds, days as "YYYY-MM-DD").
"""
import ctypes
import json
from datetime import datetime
from pathlib import Path
from typing import Any, Dict, List, NamedTuple, Optional, Sequence, Union

from . import _capi
from .errors import error_for_status, LibraryError

_INT64_MIN = -(2 ** 63)


def _load() -> ctypes.CDLL:
    bundled = Path(_capi.__file__).resolve().parent / "_lib" / "librunjournal_archive.so.1"
    return ctypes.CDLL(str(bundled) if bundled.is_file() else "librunjournal_archive.so.1")


_lib = _load()
_P = ctypes.c_void_p
_SIZE_P = ctypes.POINTER(ctypes.c_size_t)
_lib.rj_archive_open.argtypes = [ctypes.c_char_p, ctypes.POINTER(_P), ctypes.c_char_p,
                                 ctypes.c_size_t]
_lib.rj_archive_close.argtypes = [_P]
_lib.rj_archive_error.argtypes = [_P]
_lib.rj_archive_error.restype = ctypes.c_char_p
_lib.rj_archive_add.argtypes = [_P, ctypes.POINTER(ctypes.c_char_p), ctypes.c_size_t,
                                ctypes.c_char_p, ctypes.c_char_p, _SIZE_P, _SIZE_P, _SIZE_P]
_lib.rj_archive_query.argtypes = [_P, ctypes.c_char_p, ctypes.c_int64, ctypes.c_char_p,
                                  ctypes.c_char_p, ctypes.c_int64, ctypes.POINTER(_P)]
_lib.rj_archive_query_fields.argtypes = [_P, ctypes.c_char_p, ctypes.c_int64, ctypes.c_char_p,
                                         ctypes.c_char_p, ctypes.c_int64, ctypes.POINTER(_P)]
_lib.rj_archive_free.argtypes = [_P]
_lib.rj_archive_free.restype = None
for _name in ("rj_archive_open", "rj_archive_close", "rj_archive_add", "rj_archive_query",
              "rj_archive_query_fields"):
    getattr(_lib, _name).restype = ctypes.c_int32


class ArchiveError(LibraryError):
    """The archive could not do what was asked; the message says why."""


class Added(NamedTuple):
    added: int
    unchanged: int
    failed: int


PathLike = Union[str, Path]


def _text(value: Optional[str]) -> Optional[bytes]:
    return None if value is None else value.encode("utf-8", "surrogateescape")


def _since_ns(since: Optional[Union[datetime, int]]) -> int:
    if since is None:
        return _INT64_MIN
    if isinstance(since, datetime):
        if since.tzinfo is None:
            raise ValueError("since: a datetime with a time zone")
        return int(since.timestamp()) * 1_000_000_000 + since.microsecond * 1000
    return int(since)


class Archive:
    """An open archive: a SQLite file (made when missing) or a ClickHouse cluster."""

    def __init__(self, address: PathLike = "runs.db") -> None:
        handle = _P()
        error = ctypes.create_string_buffer(1024)
        status = _lib.rj_archive_open(str(address).encode(), ctypes.byref(handle), error,
                                      len(error))
        if status != _capi.RJ_OK:
            raise ArchiveError(error.value.decode("utf-8", "replace"), status) \
                if status == 5 else error_for_status(status, "rj_archive_open")
        self._handle: Optional[ctypes.c_void_p] = handle

    def close(self) -> None:
        if self._handle is not None:
            _lib.rj_archive_close(self._handle)
            self._handle = None

    def __enter__(self) -> "Archive":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def _open(self) -> ctypes.c_void_p:
        if self._handle is None:
            raise ValueError("the archive is closed")
        return self._handle

    def _check(self, status: int, what: str) -> None:
        if status == 5:
            message = _lib.rj_archive_error(self._handle).decode("utf-8", "replace")
            raise ArchiveError("%s: %s" % (what, message), status)
        _capi.check(status, what)

    def add(self, journals: Sequence[PathLike], host: Optional[str] = None,
            job: Optional[str] = None) -> Added:
        """Pushes journal files; a run archived at the same or a newer version stays.
        Raises ArchiveError naming each journal that could not be read (the others
        are pushed all the same)."""
        paths = (ctypes.c_char_p * len(journals))(*[str(p).encode() for p in journals])
        added, unchanged, failed = ctypes.c_size_t(), ctypes.c_size_t(), ctypes.c_size_t()
        status = _lib.rj_archive_add(self._open(), paths, len(journals), _text(host), _text(job),
                                     ctypes.byref(added), ctypes.byref(unchanged),
                                     ctypes.byref(failed))
        self._check(status, "rj_archive_add")
        return Added(added.value, unchanged.value, failed.value)

    def query(self, name: str, since: Optional[Union[datetime, int]] = None,
              host: Optional[str] = None, job: Optional[str] = None,
              limit: int = 20) -> List[Dict[str, Any]]:
        """One of the fleet queries: "runs", "failing", "warnings", "slow", "trend"."""
        out = _P()
        status = _lib.rj_archive_query(self._open(), name.encode(), _since_ns(since), _text(host),
                                       _text(job), limit, ctypes.byref(out))
        return self._rows(status, out, "rj_archive_query %s" % name)

    def fields(self, key: str, since: Optional[Union[datetime, int]] = None,
               host: Optional[str] = None, job: Optional[str] = None,
               limit: int = 50) -> List[Dict[str, Any]]:
        """Per object, in path order: the numeric values of the field `key` on its items
        and on the messages below it across runs (runs, values, min, max, mean)."""
        out = _P()
        status = _lib.rj_archive_query_fields(self._open(), _text(key), _since_ns(since),
                                              _text(host), _text(job), limit, ctypes.byref(out))
        return self._rows(status, out, "rj_archive_query_fields %s" % key)

    def _rows(self, status: int, out: ctypes.c_void_p, what: str) -> List[Dict[str, Any]]:
        self._check(status, what)
        address = out.value
        if address is None:
            raise ArchiveError("%s: no answer" % what)
        try:
            rows: List[Dict[str, Any]] = json.loads(ctypes.string_at(address).decode("utf-8"))
        finally:
            _lib.rj_archive_free(out)
        return rows

    def runs(self, **filters: Any) -> List[Dict[str, Any]]:
        return self.query("runs", **filters)

    def failing(self, **filters: Any) -> List[Dict[str, Any]]:
        return self.query("failing", **filters)

    def warnings(self, **filters: Any) -> List[Dict[str, Any]]:
        return self.query("warnings", **filters)

    def slow(self, **filters: Any) -> List[Dict[str, Any]]:
        return self.query("slow", **filters)

    def trend(self, **filters: Any) -> List[Dict[str, Any]]:
        return self.query("trend", **filters)
