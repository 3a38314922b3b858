"""Python values to and from what the C interface takes and gives."""
import operator
from typing import Union

Text = Union[str, bytes]

_INT32_MIN, _INT32_MAX = -(2 ** 31), 2 ** 31 - 1


def to_bytes(text: Text, what: str) -> bytes:
    """Text for the library: str as UTF-8 (lone surrogates from
    surrogateescape back to the bytes they stand for), bytes as they are.
    The library keeps text up to a NUL, so one inside is refused rather than
    cut off."""
    if isinstance(text, str):
        data = text.encode("utf-8", "surrogateescape")
    elif isinstance(text, (bytes, bytearray, memoryview)):
        data = bytes(text)
    else:
        raise TypeError("%s must be str or bytes, not %s" % (what, type(text).__name__))
    if b"\0" in data:
        raise ValueError("%s contains a NUL character" % what)
    return data


def to_str(data: bytes) -> str:
    """Bytes from the library as str; bytes that are not UTF-8 become lone
    surrogates (surrogateescape), so that to_bytes gives them back."""
    return data.decode("utf-8", "surrogateescape")


def to_int32(value: int, what: str) -> int:
    number = operator.index(value)  # TypeError for anything but an integer
    if not _INT32_MIN <= number <= _INT32_MAX:
        raise OverflowError("%s %d does not fit in 32 bits" % (what, number))
    return number
