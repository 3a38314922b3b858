"""The translations of the library's own messages that the wheel carries.

librunjournal takes its messages (the shortening warning, its start-up
errors) from a RunJournalRes.dll beside its own file when there is one, and
reads it once, when the library is loaded. The wheel carries each translation
apart, in _lib/translations/LANGUAGE/, so that none is on until a host stages
it: stage_translation("de") puts the German one beside the bundled library
for every process that loads the package afterwards; stage_translation(None)
goes back to English. A host's own translation is staged the same way, by
copying its RunJournalRes.dll to library_dir().
"""
import shutil
from pathlib import Path
from typing import List, Optional

from ._capi import BUNDLED

_FILE_NAME = "RunJournalRes.dll"


def library_dir() -> Path:
    """The folder of the bundled librunjournal.so.4, where the library looks
    for RunJournalRes.dll."""
    if not (BUNDLED / "librunjournal.so.4").is_file():
        raise FileNotFoundError("this runjournal package carries no library of its own "
                                "(it uses the system's librunjournal.so.4)")
    return BUNDLED


def translations() -> List[str]:
    """The languages the package carries, e.g. ["de"]."""
    folder = BUNDLED / "translations"
    return sorted(p.name for p in folder.iterdir() if (p / _FILE_NAME).is_file()) \
        if folder.is_dir() else []


def stage_translation(language: Optional[str]) -> None:
    """Turns on the translation for `language` (one of translations()), or
    none when `language` is None, for processes that load the package from
    now on; the library in this process keeps the one it loaded with."""
    target = library_dir() / _FILE_NAME
    if language is None:
        target.unlink(missing_ok=True)
        return
    if language not in translations():
        raise ValueError("no %r translation in the package; it carries %s"
                         % (language, ", ".join(translations()) or "none"))
    # Into a temporary name and renamed, so that a process starting meanwhile
    # never sees half a file.
    part = target.with_name(_FILE_NAME + ".part")
    shutil.copyfile(BUNDLED / "translations" / language / _FILE_NAME, part)
    part.replace(target)
