"""Journals: a report kept in a file from the moment it is started, and
reports rebuilt from such files."""
import ctypes
import datetime
import errno as errno_module
import os
from dataclasses import dataclass
from typing import TYPE_CHECKING, Optional, Union

from . import _capi
from .errors import RunJournalError

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

if TYPE_CHECKING:
    from .report import Report

RJ_IO_ERROR = 6
RJ_BAD_JOURNAL = 7


class BadJournalError(RunJournalError, ValueError):
    """A file that is not a journal, is of a newer format than this library
    reads, or is damaged before its end. `offset` is the byte offset of the
    fault."""

    def __init__(self, message: str, path: str, offset: Optional[int]) -> None:
        super().__init__(message, RJ_BAD_JOURNAL)
        self.path = path
        self.offset = offset


class LoadInfoStruct(ctypes.Structure):
    """rj_journal_load_info: 80 bytes, no padding."""

    _fields_ = [
        ("records", ctypes.c_uint64),
        ("torn_bytes", ctypes.c_uint64),
        ("damaged_offset", ctypes.c_int64),
        ("start_ns", ctypes.c_int64),
        ("salvage", ctypes.c_int32),
        ("ended_cleanly", ctypes.c_int32),
        ("format_version", ctypes.c_uint32),
        ("reserved", ctypes.c_int32),
        ("library_version", ctypes.c_char * 32),
    ]


assert ctypes.sizeof(LoadInfoStruct) == 80


@dataclass(frozen=True)
class LoadInfo:
    """What load() found in a journal."""

    records: int
    """Records read."""
    torn_bytes: int
    """Bytes of a torn end (a crash's) that were dropped."""
    damaged_offset: Optional[int]
    """Byte offset of the first damaged record (read up to with salvage=True), or None."""
    ended_cleanly: bool
    """Whether the end mark was seen: the writer stopped the journal."""
    format_version: int
    """The file's format version."""
    library_version: str
    """The version of the library that wrote the file."""
    start_ns: int
    """When the journal was started, in nanoseconds since the Unix epoch."""

    @property
    def start(self) -> datetime.datetime:
        """When the journal was started, in UTC."""
        return (datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
                + datetime.timedelta(microseconds=self.start_ns // 1000))

    @classmethod
    def from_struct(cls, info: LoadInfoStruct) -> "LoadInfo":
        return cls(info.records, info.torn_bytes,
                   None if info.damaged_offset < 0 else info.damaged_offset,
                   bool(info.ended_cleanly), info.format_version,
                   info.library_version.decode("utf-8", "replace"), info.start_ns)


def encode_path(path: PathLike) -> bytes:
    data = os.fsencode(path)  # TypeError for anything but a path
    if b"\0" in data:
        raise ValueError("path contains a NUL character")
    return data


def os_error(errno: int, path: bytes) -> OSError:
    """The OSError subclass for `errno` (FileExistsError for EEXIST, ...),
    naming the path."""
    return OSError(errno, os.strerror(errno) if errno else "input/output error",
                   os.fsdecode(path))


def load(path: PathLike, *, salvage: bool = False) -> "Report":
    """Rebuilds a report from its journal: the same items with every field,
    their times, the counts and the cursor; `report.load_info` says what was
    found. The file may be one that another process is still writing.

    A missing or unreadable file raises the OSError for its errno; a file
    that is not a journal, is too new, or is damaged before its end raises
    BadJournalError, unless `salvage` reads it up to the damage."""
    from .report import Report

    data = encode_path(path)
    info = LoadInfoStruct(salvage=1 if salvage else 0)
    handle = ctypes.c_void_p()
    status = _capi.lib.rj_journal_load(data, ctypes.byref(info), ctypes.byref(handle))
    if status == RJ_IO_ERROR:
        raise open_error(data)
    if status == RJ_BAD_JOURNAL:
        offset = None if info.damaged_offset < 0 else info.damaged_offset
        raise BadJournalError("%s: not a journal this library reads, or damaged at byte %s"
                              % (os.fsdecode(data), offset), os.fsdecode(data), offset)
    _capi.check(status, "rj_journal_load")
    return Report._from_handle(handle, LoadInfo.from_struct(info))


def open_error(path: bytes) -> OSError:
    """The library gives no errno for a file it could not read: opening the
    file here gives it (and names the path)."""
    try:
        with open(os.fsdecode(path), "rb") as file:
            file.read(1)
    except OSError as error:
        return error
    return os_error(errno_module.EIO, path)
