"""The README's Python example runs as printed and prints what it shows."""
import subprocess
import sys

import pytest

from conftest import REPOSITORY

sys.path.insert(0, str(REPOSITORY / "tests" / "packages"))
from readme_example import example  # noqa: E402


@pytest.mark.parametrize("readme, name", [("README.md", "python"),
                                          ("python/README.md", "python-first")])
def test_readme_example_runs_unchanged(tmp_path, readme, name):
    code, output = example(REPOSITORY / readme, name)
    script = tmp_path / "example.py"
    script.write_text(code, encoding="utf-8")
    result = subprocess.run([sys.executable, str(script)], cwd=tmp_path, capture_output=True,
                            text=True, check=True)
    assert result.stdout == output


def test_package_and_readme_example_type_check(tmp_path):
    """The installed package's hints hold under mypy --strict, and a user's
    program sees them (py.typed)."""
    code, _ = example(REPOSITORY / "README.md", "python")
    script = tmp_path / "example.py"
    script.write_text(code, encoding="utf-8")
    for target in (["-p", "runjournal"], [str(script)]):
        result = subprocess.run([sys.executable, "-m", "mypy", "--strict", "--cache-dir=/dev/null",
                                 *target], cwd=tmp_path, capture_output=True, text=True)
        assert result.returncode == 0, result.stdout + result.stderr
