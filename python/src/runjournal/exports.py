"""The exchange formats (JSON, JUnit XML, OTLP/JSON, trace events) and the
difference of two runs."""
import ctypes
import enum
import os
import stat
import tempfile
import weakref
from dataclasses import dataclass
from typing import (TYPE_CHECKING, Callable, Dict, Iterator, List, Mapping, NamedTuple, Optional,
                    Sequence, Tuple, Union, overload)

from . import _capi
from ._convert import to_str
from .enums import Status, Type, _AnyValue
from .errors import RunJournalError
from .journal import LoadInfo, LoadInfoStruct, PathLike, encode_path, open_error

if TYPE_CHECKING:
    from .report import Report

RJ_BAD_ARGUMENT = 1
RJ_IO_ERROR = 6
RJ_BAD_DOCUMENT = 8


class Format(enum.IntEnum):
    """The formats a report is written in."""

    JSON = 0
    """One JSON document, read back by read_json()."""
    JUNIT = 1
    """JUnit XML: a suite per activity, a case per file and model."""
    OTLP = 2
    """OTLP/JSON, one export request per line."""
    TRACE = 3
    """Trace events: items as complete events."""


class BadDocumentError(RunJournalError, ValueError):
    """A document that is not a report in JSON form."""

    def __init__(self, message: str, path: str) -> None:
        super().__init__(message, RJ_BAD_DOCUMENT)
        self.path = path


# glibc's memory streams: the library writes to a FILE*, the package reads
# the bytes back without a file.
_libc = ctypes.CDLL(None)
_libc.open_memstream.argtypes = [ctypes.POINTER(ctypes.c_void_p),
                                 ctypes.POINTER(ctypes.c_size_t)]
_libc.open_memstream.restype = ctypes.c_void_p
_libc.fclose.argtypes = [ctypes.c_void_p]
_libc.fclose.restype = ctypes.c_int
_libc.free.argtypes = [ctypes.c_void_p]
_libc.free.restype = None


def written(write: Callable[[ctypes.c_void_p], int], what: str) -> bytes:
    """What `write` writes to a stream, as bytes."""
    buffer, size = ctypes.c_void_p(), ctypes.c_size_t()
    stream = _libc.open_memstream(ctypes.byref(buffer), ctypes.byref(size))
    if not stream:
        raise MemoryError("open_memstream failed")
    try:
        status = write(stream)
    finally:
        closed = _libc.fclose(stream)
        try:
            data = ctypes.string_at(buffer.value, size.value) if buffer.value else b""
        finally:
            _libc.free(buffer)
    _capi.check(status, what)
    if closed != 0:
        raise MemoryError("%s: the output did not fit in memory" % what)
    return data


def load_info_struct(info: Optional[LoadInfo]) -> Optional[LoadInfoStruct]:
    """The C form of what load() found, for the headers that carry it."""
    if info is None:
        return None
    return LoadInfoStruct(records=info.records, torn_bytes=info.torn_bytes,
                          damaged_offset=-1 if info.damaged_offset is None
                          else info.damaged_offset, start_ns=info.start_ns,
                          ended_cleanly=1 if info.ended_cleanly else 0,
                          format_version=info.format_version,
                          library_version=info.library_version.encode("utf-8")[:31])


def write_whole(path: PathLike, data: bytes) -> None:
    """Writes `data` into the file `path`, created or replaced as a whole or
    not at all: into a new temporary file in the same folder (created, never
    opened through a link), synced, then renamed over the path. A failure
    leaves the earlier file as it was and raises the OSError of the failing
    call (ENOSPC for a full disk), naming `path`."""
    target = os.fsdecode(path)
    folder, base = os.path.split(target)
    temporary = None
    try:
        descriptor, temporary = tempfile.mkstemp(dir=folder or ".", prefix="." + base + ".")
        with os.fdopen(descriptor, "wb") as file:
            file.write(data)
            file.flush()
            os.fsync(file.fileno())
        try:
            existing = os.lstat(target)
            mode = stat.S_IMODE(existing.st_mode) if stat.S_ISREG(existing.st_mode) else None
        except FileNotFoundError:
            mode = None
        if mode is None:
            umask = os.umask(0)
            os.umask(umask)
            mode = 0o666 & ~umask
        os.chmod(temporary, mode)
        os.replace(temporary, target)
        temporary = None
    except OSError as error:
        raise OSError(error.errno, error.strerror, target) from None
    finally:
        if temporary is not None:
            try:
                os.unlink(temporary)
            except OSError:
                pass


def read_json(path: PathLike) -> "Report":
    """Rebuilds a report from the JSON form that Report.to_json() or
    write() gave: the same items with every field, their times, the counts
    and the cursor. `report.load_info` holds the journal fields of the
    document's header (None when it has none)."""
    from .report import Report

    data = encode_path(path)
    info = LoadInfoStruct()
    handle = ctypes.c_void_p()
    status = _capi.lib.rj_report_read_json(data, ctypes.byref(info), ctypes.byref(handle))
    if status == RJ_IO_ERROR:
        raise open_error(data)
    if status == RJ_BAD_DOCUMENT:
        raise BadDocumentError("%s: not a report in JSON form" % os.fsdecode(data),
                               os.fsdecode(data))
    _capi.check(status, "rj_report_read_json")
    has_journal = info.format_version != 0 or info.records != 0
    return Report._from_handle(handle, LoadInfo.from_struct(info) if has_journal else None)


# ---- the difference of two runs


class DiffKind(_AnyValue):
    """What changed between two runs."""

    OBJECT_ADDED = 0
    OBJECT_REMOVED = 1
    STATUS_CHANGED = 2
    NEW_FATAL = 3
    NEW_WARNING = 4
    RESOLVED_FATAL = 5
    RESOLVED_WARNING = 6
    SLOWER = 7
    FASTER = 8
    FIELD_CHANGED = 9


class DiffOptionsStruct(ctypes.Structure):
    _fields_ = [("slower_percent", ctypes.c_double), ("min_duration_ns", ctypes.c_int64)]


class DifferenceStruct(ctypes.Structure):
    _fields_ = [
        ("kind", ctypes.c_int32),
        ("regression", ctypes.c_int32),
        ("path", ctypes.c_char_p),
        ("message", ctypes.c_char_p),
        ("count", ctypes.c_int32),
        ("base_status", ctypes.c_int32),
        ("new_status", ctypes.c_int32),
        ("reserved", ctypes.c_int32),
        ("base_ns", ctypes.c_int64),
        ("new_ns", ctypes.c_int64),
    ]


class PathStep(NamedTuple):
    """One step of an object's path: an item's type and description."""

    type: Type
    descr: str


# The report itself, as a node of a diff's table of objects (RJ_DIFF_REPORT_NODE).
_REPORT_NODE = ctypes.c_size_t(-1).value


class _DiffHandle:
    """The library's copy of a diff, released when neither the `Diff` nor
    any of its paths needs it any more."""

    def __init__(self, handle: ctypes.c_void_p) -> None:
        self.handle = handle
        self._finalizer = weakref.finalize(self, _capi.lib.rj_diff_release, handle)


class DiffPath(Sequence[PathStep]):
    """An object's path from the top, one `PathStep` an item; empty for the
    report itself. A path is its object's step below the path of the object
    above it (`parent`), which it shares with every other path through that
    object, so a diff holds each object once however deep the paths go.
    Its steps are exact, whatever a description holds, and it equals the
    tuple of its steps (and hashes alike). `str(path)` is the printed form,
    "FILE batch1 / MODEL Front" or "(report)", as `rj diff` shows it, made
    when asked for."""

    __slots__ = ("_parent", "_step", "_depth", "_owner", "_node", "_hash")
    _parent: Optional["DiffPath"]
    _step: Optional[PathStep]
    _depth: int
    _owner: _DiffHandle
    _node: int
    _hash: Optional[int]

    def __init__(self, parent: Optional["DiffPath"], step: Optional[PathStep],
                 owner: _DiffHandle, node: int) -> None:
        self._parent = parent
        self._step = step
        self._depth = 0 if parent is None else parent._depth + 1
        self._owner = owner
        self._node = node
        self._hash = None

    @property
    def parent(self) -> Optional["DiffPath"]:
        """The path of the object above; None for the report itself."""
        return self._parent

    def _reversed_steps(self) -> Iterator[PathStep]:
        path: Optional[DiffPath] = self
        while path is not None and path._step is not None:
            yield path._step
            path = path._parent

    def __len__(self) -> int:
        return self._depth

    @overload
    def __getitem__(self, position: int) -> PathStep: ...

    @overload
    def __getitem__(self, position: slice) -> Tuple[PathStep, ...]: ...

    def __getitem__(self, position: Union[int, slice]) -> Union[PathStep, Tuple[PathStep, ...]]:
        if isinstance(position, slice):
            return tuple(self)[position]
        at = position + self._depth if position < 0 else position
        if not 0 <= at < self._depth:
            raise IndexError("step %d of a path of %d steps" % (position, self._depth))
        path = self
        for _ in range(self._depth - 1 - at):
            assert path._parent is not None
            path = path._parent
        assert path._step is not None
        return path._step

    def __iter__(self) -> Iterator[PathStep]:
        steps = list(self._reversed_steps())
        steps.reverse()
        return iter(steps)

    def __reversed__(self) -> Iterator[PathStep]:
        return self._reversed_steps()

    def __eq__(self, other: object) -> bool:
        if isinstance(other, DiffPath):
            if self._depth != other._depth:
                return False
            mine: Optional[DiffPath] = self
            theirs: Optional[DiffPath] = other
            while mine is not theirs:  # a shared object shares its path up
                assert mine is not None and theirs is not None
                if mine._step != theirs._step:
                    return False
                mine, theirs = mine._parent, theirs._parent
            return True
        if isinstance(other, tuple):
            return len(other) == self._depth and tuple(self) == other
        return NotImplemented

    def __hash__(self) -> int:
        if self._hash is None:
            self._hash = hash(tuple(self))
        return self._hash

    def __str__(self) -> str:
        text, length = ctypes.c_void_p(), ctypes.c_size_t()
        _capi.check(_capi.lib.rj_diff_node_path_text(self._owner.handle, self._node,
                                                     ctypes.byref(text), ctypes.byref(length)),
                    "rj_diff_node_path_text")
        try:
            return to_str(ctypes.string_at(text, length.value))
        finally:
            _capi.lib.rj_text_free(text)

    def __repr__(self) -> str:
        return "DiffPath(%r)" % (str(self),)


@dataclass(frozen=True)
class Difference:
    """One difference between two runs, for one object (its `path` of
    types and descriptions, a `DiffPath`)."""

    kind: DiffKind
    regression: bool
    """Whether something got worse."""
    path: DiffPath
    message: str
    """For the message kinds, the message's text; for FIELD_CHANGED, the
    field's key; "" otherwise."""
    count: int
    """For the message kinds, how many more or fewer."""
    base_status: Status
    new_status: Status
    """For STATUS_CHANGED, the statuses."""
    base_ns: Optional[int]
    new_ns: Optional[int]
    """For SLOWER and FASTER, the durations; None otherwise."""
    field: Optional[str] = None
    """For FIELD_CHANGED, the field's key; None otherwise."""
    base_value: Optional[_capi.FieldValue] = None
    new_value: Optional[_capi.FieldValue] = None
    """For FIELD_CHANGED, the field's value in each run; None where that
    run's object does not have it."""


def _field_values(handle: ctypes.c_void_p, index: int) -> Tuple[Optional[_capi.FieldValue],
                                                               Optional[_capi.FieldValue]]:
    """The base and new values of field difference `index`."""
    base, new = _capi.FieldValueStruct(), _capi.FieldValueStruct()
    has_base, has_new = ctypes.c_int32(), ctypes.c_int32()
    _capi.check(_capi.lib.rj_diff_field_values(handle, index, ctypes.byref(base),
                                               ctypes.byref(has_base), ctypes.byref(new),
                                               ctypes.byref(has_new)), "rj_diff_field_values")
    return (_capi.field_value(base) if has_base.value else None,
            _capi.field_value(new) if has_new.value else None)


class _PathTable:
    """The paths of one diff, each object's made once, when a difference
    first lies on it."""

    def __init__(self, owner: _DiffHandle) -> None:
        self._owner = owner
        self._report = DiffPath(None, None, owner, _REPORT_NODE)
        self._paths: Dict[int, DiffPath] = {}

    def path(self, node: int) -> DiffPath:
        """The path of `node`, with the paths above it made where they are not yet."""
        missing: List[Tuple[int, PathStep]] = []
        while node != _REPORT_NODE and node not in self._paths:
            parent, type_ = ctypes.c_size_t(), ctypes.c_int32()
            descr, length = ctypes.c_void_p(), ctypes.c_size_t()
            _capi.check(_capi.lib.rj_diff_node(self._owner.handle, node, ctypes.byref(parent),
                                               None, ctypes.byref(type_), ctypes.byref(descr),
                                               ctypes.byref(length)), "rj_diff_node")
            text = ctypes.string_at(descr, length.value) if length.value else b""
            missing.append((node, PathStep(Type(type_.value), to_str(text))))
            node = parent.value
        path = self._report if node == _REPORT_NODE else self._paths[node]
        for below, step in reversed(missing):
            path = DiffPath(path, step, self._owner, below)
            self._paths[below] = path
        return path


class Diff(Sequence[Difference]):
    """The differences from a base run to a new one, ordered by object path,
    then kind, then text. `regressions` counts those that got worse."""

    def __init__(self, handle: ctypes.c_void_p) -> None:
        self._owner = _DiffHandle(handle)
        count, regressions = ctypes.c_size_t(), ctypes.c_size_t()
        _capi.check(_capi.lib.rj_diff_count(handle, ctypes.byref(count),
                                            ctypes.byref(regressions)), "rj_diff_count")
        self.regressions = regressions.value
        self._differences: List[Difference] = []
        paths = _PathTable(self._owner)
        for index in range(count.value):
            d, node = DifferenceStruct(), ctypes.c_size_t()
            _capi.check(_capi.lib.rj_diff_get_linked(handle, index, ctypes.byref(d),
                                                     ctypes.byref(node)), "rj_diff_get_linked")
            message = to_str(d.message or b"")
            field: Optional[str] = None
            base_value: Optional[_capi.FieldValue] = None
            new_value: Optional[_capi.FieldValue] = None
            if d.kind == DiffKind.FIELD_CHANGED:
                field = message
                base_value, new_value = _field_values(handle, index)
            self._differences.append(Difference(
                DiffKind(d.kind), bool(d.regression), paths.path(node.value),
                message, d.count, Status(d.base_status), Status(d.new_status),
                None if d.base_ns == -1 else d.base_ns, None if d.new_ns == -1 else d.new_ns,
                field, base_value, new_value))

    def text(self, *, json: bool = False, regressions_only: bool = False,
             colour: bool = False) -> str:
        """The differences grouped by object path (with ANSI colours when
        `colour`), or as a JSON document; only the regressions when
        `regressions_only`."""
        return to_str(written(lambda stream: int(_capi.lib.rj_diff_write(
            self._owner.handle, int(json), int(regressions_only), int(colour), stream)),
            "rj_diff_write"))

    @overload
    def __getitem__(self, position: int) -> Difference: ...

    @overload
    def __getitem__(self, position: slice) -> List[Difference]: ...

    def __getitem__(self, position: Union[int, slice]) -> Union[Difference, List[Difference]]:
        return self._differences[position]

    def __len__(self) -> int:
        return len(self._differences)

    def __iter__(self) -> Iterator[Difference]:
        return iter(self._differences)

    def __repr__(self) -> str:
        return "<Diff %d differences, %d regressions>" % (len(self), self.regressions)


def diff(base: "Report", new: "Report", *, slower_percent: Optional[float] = None,
         min_duration_ns: Optional[int] = None,
         fields: Optional[Mapping[str, Union[str, float]]] = None) -> Diff:
    """The differences from the `base` run to the `new` one. Objects are
    matched by their path of types and descriptions (ASCII case folded);
    with `slower_percent`, objects whose duration changed beyond that many
    percent (and that took at least `min_duration_ns` in one of the runs;
    None: the library's default, 1 ms, as for `rj diff`) are reported too.

    A changed field of a matched object is a FIELD_CHANGED difference.
    `fields` gives numeric fields thresholds, as `rj diff --field`:
    {"gap_mm": "+20%"} (grown by more than 20% got worse), "-20%" (shrunk
    by more), "20%" or 20 (either way). A change within its threshold is
    left out; one beyond it is a regression."""
    if slower_percent is not None and not slower_percent >= 0:
        raise ValueError("slower_percent must be 0 or more, not %r" % (slower_percent,))
    specs: List[bytes] = []
    for key, threshold in (fields or {}).items():
        if isinstance(threshold, bool) or not isinstance(threshold, (str, int, float)):
            raise TypeError("the threshold of field %r is a str like \"+20%%\" or a number, "
                            "not %s" % (key, type(threshold).__name__))
        specs.append(("%s:%s" % (key, threshold)).encode("utf-8"))
    thresholds = (ctypes.c_char_p * len(specs))(*specs)
    options = DiffOptionsStruct()
    _capi.check(_capi.lib.rj_diff_default_options(ctypes.byref(options)),
                "rj_diff_default_options")
    if slower_percent is not None:
        options.slower_percent = float(slower_percent)
    if min_duration_ns is not None:
        options.min_duration_ns = int(min_duration_ns)
    handle = ctypes.c_void_p()
    # Both locks, always in the same order, so that two diffs of the same
    # pair the other way round cannot wait on each other.
    first, second = sorted((base, new), key=id)
    with first._lock, second._lock:
        status = _capi.lib.rj_diff_reports_with_fields(
            base._live_handle(), new._live_handle(), ctypes.byref(options), thresholds,
            len(specs), ctypes.byref(handle))
    if status == RJ_BAD_ARGUMENT and specs:
        raise ValueError("a field threshold is KEY:+PCT%, KEY:-PCT% or KEY:PCT% (as "
                         "{\"gap_mm\": \"+20%\"}); one of these is not: "
                         + ", ".join(repr(to_str(spec)) for spec in specs))
    _capi.check(status, "rj_diff_reports_with_fields")
    return Diff(handle)
