"""The export for managed callers as Python objects: the OM version of a
report, rolled up, one record per item."""
import ctypes
from dataclasses import dataclass
from typing import Iterator, List, Sequence, Union, overload

from . import _capi
from ._convert import to_str
from .enums import Saved, Status, Type


@dataclass(frozen=True)
class Record:
    """One item of the export. `descr_bytes` holds at most 256 bytes, as the
    fixed-layout record does; `idx` is -1 for the root."""

    type: Type
    idx: int
    parent_idx: int
    status: Status
    saved: Saved
    errors: int
    warnings: int
    descr_bytes: bytes

    @property
    def descr(self) -> str:
        return to_str(self.descr_bytes)

    @classmethod
    def from_struct(cls, record: _capi.RecordStruct) -> "Record":
        return cls(Type(record.m_Type), record.m_Idx, record.m_ParentIdx,
                   Status(record.m_Status), Saved(record.m_Saved),
                   record.m_ErrorCount, record.m_WarningCount, record.descr_bytes())


class Records(Sequence[Record]):
    """The records of an export: position 0 is the root, position k + 1 the
    item with index k, so a record's parent is at `parent_idx + 1`.
    `success` is True when nothing in the OM version is worse than INFO."""

    def __init__(self, success: bool, records: List[Record]) -> None:
        self.success = success
        self._records = records

    @classmethod
    def build(cls, report_handle: ctypes.c_void_p) -> "Records":
        export = ctypes.POINTER(_capi.ExportStruct)()
        _capi.check(_capi.lib.rj_export_build(report_handle, ctypes.byref(export)),
                    "rj_export_build")
        try:
            contents = export.contents
            records = [Record.from_struct(contents.m_pItems[i])
                       for i in range(contents.m_ItemCount)]
            return cls(bool(contents.m_Success), records)
        finally:
            _capi.lib.rj_export_release(export)

    @property
    def root(self) -> Record:
        return self._records[0]

    def parent(self, record: Record) -> Union[Record, None]:
        """The record of `record`'s parent; None for the root's."""
        return None if record.idx == _capi.ROOT_INDEX else self._records[record.parent_idx + 1]

    @overload
    def __getitem__(self, position: int) -> Record: ...

    @overload
    def __getitem__(self, position: slice) -> List[Record]: ...

    def __getitem__(self, position: Union[int, slice]) -> Union[Record, List[Record]]:
        return self._records[position]

    def __len__(self) -> int:
        return len(self._records)

    def __iter__(self) -> Iterator[Record]:
        return iter(self._records)

    def __repr__(self) -> str:
        return "<Records success=%s, %d records>" % (self.success, len(self._records))
