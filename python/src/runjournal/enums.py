"""Item types, statuses and saved states, with the C interface's values."""
import enum


class Type(enum.IntEnum):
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


class Status(enum.IntEnum):
    """An item's status; a larger one is worse."""

    INFO = 0
    WARNING = 1
    FATAL = 2


class Saved(enum.IntEnum):
    """An item's saved state; a larger one is stronger."""

    NONE = 0
    NOT_SAVED = 1
    SAVED = 2
