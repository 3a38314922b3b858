#!/usr/bin/env python3
"""The README's examples, so that tests run them exactly as printed.

An example is marked in README.md by a comment line `<!-- example: NAME -->`;
the first fenced code block after it is the program, and the next ```text
block, if any, the output it prints.

Usage: readme_example.py README NAME code|output
"""
import re
import sys
from pathlib import Path
from typing import Optional, Tuple

_FENCE = re.compile(r"^```(\w*)\n(.*?)^```\n", re.S | re.M)


def example(readme: Path, name: str) -> Tuple[str, Optional[str]]:
    text = readme.read_text(encoding="utf-8")
    marker = "<!-- example: %s -->" % name
    start = text.find(marker)
    if start < 0:
        raise LookupError("%s has no example %r" % (readme, name))
    blocks = _FENCE.finditer(text, start + len(marker))
    code = next(blocks).group(2)
    following = next(blocks, None)
    output = following.group(2) if following and following.group(1) == "text" else None
    return code, output


def main(argv) -> int:
    if len(argv) != 4 or argv[3] not in ("code", "output"):
        sys.stderr.write("usage: readme_example.py README NAME code|output\n")
        return 2
    code, output = example(Path(argv[1]), argv[2])
    part = code if argv[3] == "code" else output
    if part is None:
        sys.stderr.write("readme_example.py: example %r shows no output\n" % argv[2])
        return 1
    sys.stdout.write(part)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
