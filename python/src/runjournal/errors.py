"""The exceptions the package raises for the C interface's status codes.

Each is also the built-in exception a Python caller expects (IndexError for an
index that names no item, ...), so that either can be caught.
"""


class RunJournalError(Exception):
    """A call into librunjournal failed; `status` is the C status code."""

    status = 5

    def __init__(self, message: str, status: int = 5) -> None:
        super().__init__(message)
        self.status = status


class BadArgumentError(RunJournalError, ValueError):
    """The library refused an argument (RJ_BAD_ARGUMENT)."""


class BadIndexError(RunJournalError, IndexError):
    """An index that names neither the root nor an item (RJ_BAD_INDEX)."""


class OutOfMemoryError(RunJournalError, MemoryError):
    """The library could not get the memory it needed (RJ_OUT_OF_MEMORY)."""


class LibraryError(RunJournalError, RuntimeError):
    """Any other failure inside the library (RJ_FAILED, or a code this
    version does not know)."""


_BY_STATUS = {1: BadArgumentError, 2: BadIndexError, 4: OutOfMemoryError}


def error_for_status(status: int, message: str) -> RunJournalError:
    return _BY_STATUS.get(status, LibraryError)(message, status)
