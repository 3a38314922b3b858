"""Item types, statuses and saved states, with the C interface's values.

The library stores any 32-bit value as it is given, so each enum takes any
integer: a value no member names becomes a member of its own, named by its
number (Type(77).name == "77"), which iteration over the enum leaves out.
"""
import enum
from typing import Any


class _AnyValue(enum.IntEnum):
    @classmethod
    def _missing_(cls, value: object) -> Any:
        if not isinstance(value, int) or isinstance(value, bool):
            return None
        member = int.__new__(cls, value)
        member._name_ = str(value)
        member._value_ = value
        return member


class Type(_AnyValue):
    """What an item stands for."""

    UNKNOWN = 0
    ROOT = 1
    ACTIVITY = 2
    FILE = 3
    MODEL = 4
    STYLE = 5
    PIECE = 6
    RULE_TABLE = 7
    SIZE = 8
    MESSAGE = 9
    NOTCH_TABLE = 10
    MARKER = 11
    DIGITIZE_DATA = 12


class Status(_AnyValue):
    """An item's status; a larger one is worse."""

    INFO = 0
    WARNING = 1
    FATAL = 2


class Saved(_AnyValue):
    """An item's saved state; a larger one is stronger."""

    NONE = 0
    NOT_SAVED = 1
    SAVED = 2
