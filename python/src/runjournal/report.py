"""Reports and their items."""
import contextlib
import ctypes
import datetime
import os
import threading
import weakref
from types import MappingProxyType
from typing import Dict, Iterator, List, Mapping, Optional, Sequence, Tuple, Union, overload

from . import _capi
from ._convert import Text, to_bytes, to_int32, to_str
from .enums import Saved, Status, Type
from .errors import BadIndexError
from .exports import Format, load_info_struct, write_whole, written
from .journal import RJ_IO_ERROR, LoadInfo, PathLike, encode_path, os_error
from .records import Records

ParentRef = Union["Item", int, None]


_EPOCH = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)


def _as_datetime(ns: int) -> datetime.datetime:
    return _EPOCH + datetime.timedelta(microseconds=ns // 1000)


FieldValue = _capi.FieldValue


class Item:
    """One item of a report, or its root, named by its index (-1 for the
    root). An Item reads the report each time it is asked, so it shows the
    item as it is now; it stays valid until the report is cleared."""

    __slots__ = ("_report", "_index")

    def __init__(self, report: "Report", index: int) -> None:
        self._report = report
        self._index = index

    @property
    def report(self) -> "Report":
        return self._report

    @property
    def index(self) -> int:
        """The item's index: 0 .. len(report) - 1 in the order of adding, -1
        for the root."""
        return self._index

    def _record(self) -> _capi.RecordStruct:
        record = _capi.RecordStruct()
        self._report._call("rj_report_get_record", self._index, ctypes.byref(record))
        return record

    @property
    def type(self) -> Type:
        return Type(self._record().m_Type)

    @property
    def status(self) -> Status:
        return Status(self._record().m_Status)

    @property
    def saved(self) -> Saved:
        return Saved(self._record().m_Saved)

    @property
    def errors(self) -> int:
        """FATAL messages in the item's branch, as of the last refresh()
        that covered it."""
        return int(self._record().m_ErrorCount)

    @property
    def warnings(self) -> int:
        """WARNING messages in the item's branch, as of the last refresh()
        that covered it."""
        return int(self._record().m_WarningCount)

    @property
    def descr_bytes(self) -> bytes:
        """The whole description as the library keeps it."""
        return self._report._read_sized("rj_report_get_descr", self._index)

    @property
    def descr(self) -> str:
        """The description; bytes that are not UTF-8 come as lone surrogates
        (surrogateescape), `descr_bytes` gives them as they are."""
        return to_str(self.descr_bytes)

    @property
    def times_ns(self) -> Tuple[int, Optional[int]]:
        """When the item was added and when it ended, in nanoseconds since
        the Unix epoch. An item added without being opened, and a message,
        end at once; an opened one when the cursor leaves it. The end is None
        while the item is open, and always for the root (whose begin is the
        report's creation)."""
        begin, end = ctypes.c_int64(), ctypes.c_int64()
        self._report._call("rj_item_times", self._index, ctypes.byref(begin), ctypes.byref(end))
        return begin.value, (None if end.value == -1 else end.value)

    @property
    def begin(self) -> datetime.datetime:
        """When the item was added, in UTC (to the microsecond; `times_ns`
        has the nanoseconds)."""
        return _as_datetime(self.times_ns[0])

    @property
    def end(self) -> Optional[datetime.datetime]:
        """When the item ended, in UTC; None while it is open and for the root."""
        end = self.times_ns[1]
        return None if end is None else _as_datetime(end)

    @property
    def parent(self) -> Optional["Item"]:
        """The item this one hangs below: the root for a top-level item, None
        for the root itself."""
        if self._index == _capi.ROOT_INDEX:
            return None
        return Item(self._report, self._record().m_ParentIdx)

    @property
    def fields(self) -> Mapping[str, FieldValue]:
        """The item's fields (named values beside its description: an int,
        a float, a bool or a str), in the order their keys were first set;
        a copy, read from the report when asked."""
        handle = ctypes.c_void_p()
        self._report._call("rj_item_fields", self._index, ctypes.byref(handle))
        try:
            count = ctypes.c_size_t()
            _capi.check(_capi.lib.rj_fields_count(handle, ctypes.byref(count)), "rj_fields_count")
            fields: Dict[str, FieldValue] = {}
            for i in range(count.value):
                key, length = ctypes.c_void_p(), ctypes.c_size_t()
                value = _capi.FieldValueStruct()
                _capi.check(_capi.lib.rj_fields_get(handle, i, ctypes.byref(key),
                                                    ctypes.byref(length), ctypes.byref(value)),
                            "rj_fields_get")
                fields[to_str(ctypes.string_at(key.value or 0, length.value)
                              if length.value else b"")] = _capi.field_value(value)
            return MappingProxyType(fields)
        finally:
            _capi.lib.rj_fields_release(handle)

    def set_field(self, key: Text, value: FieldValue) -> "Item":
        """Sets the field `key` to `value` (an int of 64 bits, a float, a
        bool or a str); a key set before keeps its place. Returns the item."""
        struct = _capi.FieldValueStruct()
        keep: Optional[bytes] = None
        if isinstance(value, bool):
            struct.kind, struct.boolean = _capi.FIELD_BOOLEAN, int(value)
        elif isinstance(value, int):
            if not -2**63 <= value < 2**63:
                raise ValueError("a field's integer must fit 64 bits, not %d" % value)
            struct.kind, struct.integer = _capi.FIELD_INTEGER, value
        elif isinstance(value, float):
            struct.kind, struct.real = _capi.FIELD_REAL, value
        elif isinstance(value, str):
            keep = value.encode("utf-8", "surrogateescape")
            struct.kind = _capi.FIELD_TEXT
            struct.text = ctypes.cast(ctypes.c_char_p(keep), ctypes.c_void_p)
            struct.text_length = len(keep)
        else:
            raise TypeError("a field's value is an int, a float, a bool or a str, not %s"
                            % type(value).__name__)
        self._report._call("rj_item_set_field", self._index, to_bytes(key, "key"),
                           ctypes.byref(struct))
        del keep
        return self

    def __eq__(self, other: object) -> bool:
        return (isinstance(other, Item) and other._report is self._report
                and other._index == self._index)

    def __hash__(self) -> int:
        return hash((id(self._report), self._index))

    def __repr__(self) -> str:
        if self._report.closed:
            return "<Item %d of a closed report>" % self._index
        return "<Item %d %s %r>" % (self._index, self.type.name, self.descr)


class Report(Sequence[Item]):
    """A processing log: a tree of items below a root, with an open item (the
    cursor) below which new items and messages go.

    A report is a sequence of its items (not the root) in the order of adding;
    `root` and `current` name the root and the open item; `load_info` is what
    load() found in the journal a report was rebuilt from (None for one made
    otherwise). Close it with
    close(), or use it as a context manager; it is closed when collected too.
    Calls on one report are serialised by a lock of its own.
    """

    def __init__(self, descr: Text = "") -> None:
        handle = ctypes.c_void_p()
        _capi.check(_capi.lib.rj_report_create(to_bytes(descr, "descr"), ctypes.byref(handle)),
                    "rj_report_create")
        self._adopt(handle)

    @classmethod
    def _from_handle(cls, handle: ctypes.c_void_p,
                     load_info: Optional[LoadInfo] = None) -> "Report":
        report = cls.__new__(cls)
        report._adopt(handle, load_info)
        return report

    def _adopt(self, handle: ctypes.c_void_p, load_info: Optional[LoadInfo] = None) -> None:
        # What load() found in the journal the report was rebuilt from.
        self.load_info = load_info
        self._handle: Optional[ctypes.c_void_p] = handle
        self._lock = threading.RLock()
        self._finalizer = weakref.finalize(self, _capi.lib.rj_report_destroy, handle)

    # ---- lifetime

    def close(self) -> None:
        """Ends the report's hook, if any, and frees it. Closing twice does
        nothing; any other call on a closed report raises ValueError."""
        with self._lock:
            self._finalizer()
            self._handle = None

    @property
    def closed(self) -> bool:
        return self._handle is None

    def __enter__(self) -> "Report":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def _live_handle(self) -> ctypes.c_void_p:
        if self._handle is None:
            raise ValueError("operation on a closed report")
        return self._handle

    def _call(self, name: str, *args: object) -> None:
        with self._lock:
            _capi.check(getattr(_capi.lib, name)(self._live_handle(), *args), name)

    def _read_sized(self, name: str, *args: object) -> bytes:
        with self._lock:
            handle = self._live_handle()
            function = getattr(_capi.lib, name)
            return _capi.read_sized(lambda buffer, size, out: int(
                function(handle, *args, buffer, size, ctypes.byref(out))), name)

    def _index_of(self, item: Union["Item", int]) -> int:
        if isinstance(item, Item):
            if item.report is not self:
                raise ValueError("the item belongs to another report")
            return item.index
        return to_int32(item, "index")

    # ---- the items

    def __len__(self) -> int:
        count = ctypes.c_int32()
        self._call("rj_report_item_count", ctypes.byref(count))
        return count.value

    @overload
    def __getitem__(self, position: int) -> Item: ...

    @overload
    def __getitem__(self, position: slice) -> List[Item]: ...

    def __getitem__(self, position: Union[int, slice]) -> Union[Item, List[Item]]:
        """The item at `position` in the order of adding; negative positions
        count from the end, and a slice gives a list of items, as in any
        sequence (the root is `root`). A position past either end raises
        BadIndexError, which is an IndexError."""
        length = len(self)
        if isinstance(position, slice):
            return [Item(self, index) for index in range(*position.indices(length))]
        index = to_int32(position, "position")
        if index < 0:
            index += length
        if not 0 <= index < length:
            raise BadIndexError("report position %d out of range (%d items)"
                                % (position, length), 2)
        return Item(self, index)

    def __iter__(self) -> Iterator[Item]:
        for index in range(len(self)):
            yield Item(self, index)

    @property
    def root(self) -> Item:
        return Item(self, _capi.ROOT_INDEX)

    @property
    def current(self) -> Item:
        """The open item; the root when nothing is open."""
        index = ctypes.c_int32()
        self._call("rj_report_current_index", ctypes.byref(index))
        return Item(self, index.value)

    def add_item(self, descr: Text, type: int, status: int = Status.INFO,
                 saved: int = Saved.NONE, parent: ParentRef = None) -> Item:
        """Adds an item below `parent` (an Item, an index, or None for the
        open item) without opening it. An object name (MODEL, STYLE, PIECE,
        ...) longer than 20 bytes is shortened instead, opened below the open
        item, and a WARNING names both forms."""
        with self._lock:
            parent_index = self.current.index if parent is None else self._index_of(parent)
            index = ctypes.c_int32()
            self._call("rj_report_add_item", parent_index, to_bytes(descr, "descr"),
                       to_int32(type, "type"), to_int32(status, "status"),
                       to_int32(saved, "saved"), ctypes.byref(index))
            return Item(self, index.value)

    def open_item(self, descr: Text, type: int, status: int = Status.INFO,
                  saved: int = Saved.NONE) -> Item:
        """Adds an item below the open item and opens it."""
        index = ctypes.c_int32()
        self._call("rj_report_open_item", to_bytes(descr, "descr"), to_int32(type, "type"),
                   to_int32(status, "status"), to_int32(saved, "saved"), ctypes.byref(index))
        return Item(self, index.value)

    def close_item(self) -> bool:
        """Closes the open item; False when nothing was open."""
        closed = ctypes.c_int32()
        self._call("rj_report_close_item", ctypes.byref(closed))
        return bool(closed.value)

    @contextlib.contextmanager
    def item(self, descr: Text, type: int, status: int = Status.INFO,
             saved: int = Saved.NONE) -> Iterator[Item]:
        """Opens an item for the `with` block; leaving the block, however it
        is left, closes the item and whatever is still open below it."""
        opened = self.open_item(descr, type, status, saved)
        try:
            yield opened
        finally:
            if not self.closed:
                while self._is_in_branch(self.current, opened):
                    self.close_item()

    @staticmethod
    def _is_in_branch(item: Optional[Item], top: Item) -> bool:
        while item is not None:
            if item == top:
                return True
            item = item.parent
        return False

    def clear(self) -> None:
        """Removes every item and closes everything; the root's description,
        type, status and saved state, and the hook, stay."""
        self._call("rj_report_clear")

    # ---- messages

    def info(self, text: Text, type: int = Type.UNKNOWN) -> None:
        """An INFO message below the nearest item of `type` on the open path
        (UNKNOWN: the nearest that is not a message), or below a new empty
        item of `type` when the path has none."""
        self._call("rj_report_info", to_bytes(text, "text"), to_int32(type, "type"))

    def warning(self, text: Text, type: int = Type.UNKNOWN) -> None:
        """A WARNING message, placed as info() places it."""
        self._call("rj_report_warning", to_bytes(text, "text"), to_int32(type, "type"))

    def error(self, text: Text, type: int = Type.UNKNOWN) -> None:
        """A FATAL message, placed as info() places it."""
        self._call("rj_report_error", to_bytes(text, "text"), to_int32(type, "type"))

    # ---- reading

    def refresh(self, item: Union[Item, int, None] = None) -> None:
        """Rolls up the branch of `item` (the root when None): totals its
        FATAL and WARNING messages into every item's counts and lifts each
        status to the worst below it."""
        self._call("rj_report_refresh",
                   _capi.ROOT_INDEX if item is None else self._index_of(item))

    def text_bytes(self, item: Union[Item, int, None] = None, min_status: int = Status.INFO,
                   depth: int = 0) -> bytes:
        """The indented text form of `item`'s branch (the whole report when
        None), leaving out items below `min_status` with their branches."""
        index = _capi.ROOT_INDEX if item is None else self._index_of(item)
        # In one call, so that companion messages arriving on a hooked
        # report cannot change its length between asking and filling.
        text, length = ctypes.c_void_p(), ctypes.c_size_t()
        self._call("rj_report_text_form_alloc", index, to_int32(min_status, "min_status"),
                   to_int32(depth, "depth"), ctypes.byref(text), ctypes.byref(length))
        try:
            return ctypes.string_at(text, length.value)
        finally:
            _capi.lib.rj_text_free(text)

    def text(self, item: Union[Item, int, None] = None, min_status: int = Status.INFO,
             depth: int = 0) -> str:
        """text_bytes() as str (surrogateescape for bytes that are not UTF-8)."""
        return to_str(self.text_bytes(item, min_status, depth))

    def om(self) -> "Report":
        """The OM version: a new report of the objects, ranked by OM level,
        repeated objects merged. Not rolled up: refresh() it for counts."""
        handle = ctypes.c_void_p()
        self._call("rj_report_om_version", ctypes.byref(handle))
        return Report._from_handle(handle)

    def records(self) -> Records:
        """The export for managed callers: the OM version, rolled up, as
        records."""
        with self._lock:
            return Records.build(self._live_handle())

    # ---- the exchange formats

    def _load_info_ref(self) -> Optional["ctypes._CArgObject"]:
        info = load_info_struct(self.load_info)
        return None if info is None else ctypes.byref(info)

    def export_bytes(self, format: int) -> bytes:
        """The report in one of the exchange formats (a Format), as the
        library streams it. A report from load() carries what was found in
        its journal into the JSON and OTLP headers."""
        code = Format(format)  # ValueError for a format there is not
        with self._lock:
            handle, info = self._live_handle(), self._load_info_ref()
            return written(lambda stream: int(_capi.lib.rj_report_write(handle, code, info,
                                                                        stream)),
                           "rj_report_write")

    def to_json(self) -> str:
        """The report as one JSON document (read back by read_json())."""
        return to_str(self.export_bytes(Format.JSON))

    def to_junit(self) -> str:
        """The report as JUnit XML."""
        return to_str(self.export_bytes(Format.JUNIT))

    def to_otlp(self) -> str:
        """The report as OTLP/JSON, one export request per line."""
        return to_str(self.export_bytes(Format.OTLP))

    def to_trace(self) -> str:
        """The report as trace events."""
        return to_str(self.export_bytes(Format.TRACE))

    def write(self, path: PathLike, format: int = Format.JSON) -> None:
        """Writes the report in an exchange format into a file, created or
        replaced as a whole (a new file in the same folder, renamed into
        place): a failure leaves the earlier file as it was and raises the
        OSError for it, naming the path."""
        code = Format(format)
        encode_path(path)  # the path's type is checked before anything is written
        write_whole(path, self.export_bytes(code))

    # ---- the journal

    def start_journal(self, path: PathLike) -> None:
        """Keeps the report in a new file from now on: writes it as it stands,
        then every change before the call that makes it returns, so that the
        file survives the process being killed. The file must not exist
        (FileExistsError); any other failure to create it raises the OSError
        for its errno, naming the path. A journal already kept is stopped."""
        data = encode_path(path)
        errno = ctypes.c_int32()
        with self._lock:
            status = _capi.lib.rj_report_start_journal(self._live_handle(), data,
                                                       ctypes.byref(errno))
        if status == RJ_IO_ERROR:
            raise os_error(errno.value, data)
        _capi.check(status, "rj_report_start_journal")

    def stop_journal(self) -> None:
        """Writes the end mark and closes the journal; close() does the same.
        A report without a journal is left alone."""
        self._call("rj_report_stop_journal")

    def sync_journal(self) -> None:
        """Puts everything recorded so far on stable storage, so that it
        survives a crash of the machine as well."""
        self._call("rj_report_sync_journal")

    @property
    def journal_error(self) -> Optional[OSError]:
        """Why the journal stopped by itself, if it did: a failed write (a full
        disk, a file too large) never fails a logging call; the report goes on
        in memory and the file keeps every record before the failure."""
        errno = ctypes.c_int32()
        self._call("rj_report_journal_error", ctypes.byref(errno))
        return OSError(errno.value, os.strerror(errno.value)) if errno.value else None

    # ---- the companion library

    def hook_tessel(self) -> None:
        """Starts listening to the companion library: its warnings and errors
        become WARNING and FATAL messages below the open item."""
        self._call("rj_report_hook_tessel")

    def unhook_tessel(self) -> None:
        """Stops listening to the companion library."""
        self._call("rj_report_unhook_tessel")

    def __repr__(self) -> str:
        if self.closed:
            return "<Report (closed)>"
        return "<Report %r, %d items>" % (self.root.descr, len(self))
