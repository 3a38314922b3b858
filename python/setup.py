"""Build steps that pyproject.toml cannot express: the wheel carries
librunjournal and the companion library, so it is specific to the platform.

The libraries come from RUNJOURNAL_LIBRARY_DIR when it is set (a folder holding
librunjournal.so.4 and libtessel.so, such as an installed lib/ folder, with the
translations in its runjournal/translations/); otherwise they are built with
CMake from the repository this folder sits in.

Nothing here imports the wheel package at load: setuptools 70.1 and later have
bdist_wheel of their own, older ones take it from wheel, which the build
system's requirements bring in when pip builds in isolation.
"""
import os
import shutil
import subprocess
from pathlib import Path

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

try:
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:
    try:
        from wheel.bdist_wheel import bdist_wheel
    except ImportError:  # no wheel is being built in this environment
        bdist_wheel = None

HERE = Path(__file__).resolve().parent
LIBRARIES = ("librunjournal.so.4", "libtessel.so")
# runjournal.archive's library, bundled when the folder has it (a build
# without the run archive has none).
OPTIONAL_LIBRARIES = ("librunjournal_archive.so.1",)
# The translations the wheel carries, inactive until a host stages one
# (runjournal.stage_translation).
TRANSLATIONS = ("de",)


def built_library_dir() -> Path:
    """Builds the libraries from the enclosing repository; returns their folder."""
    repository = HERE.parent
    if not (repository / "capi" / "CMakeLists.txt").is_file():
        raise SystemExit(
            "runjournal: no library to bundle; set RUNJOURNAL_LIBRARY_DIR to a folder "
            "holding %s, or build from the repository's python/ folder" % " and ".join(LIBRARIES))
    build = HERE / "build" / "cmake"
    stage = build / "stage"
    jobs = os.environ.get("RJ_JOBS") or str(os.cpu_count() or 2)
    subprocess.run(["cmake", "-S", str(repository), "-B", str(build),
                    "-DCMAKE_BUILD_TYPE=Release", "-DRUNJOURNAL_TESTS=OFF",
                    "-DRUNJOURNAL_EXAMPLES=OFF", "-DRUNJOURNAL_DOTNET=OFF",
                    "-DCMAKE_INSTALL_LIBDIR=lib", "-DCMAKE_INSTALL_RPATH=$ORIGIN"], check=True)
    subprocess.run(["cmake", "--build", str(build), "-j", jobs], check=True)
    subprocess.run(["cmake", "--install", str(build), "--prefix", str(stage)], check=True,
                   stdout=subprocess.DEVNULL)
    return stage / "lib"


class BuildPyWithLibraries(build_py):
    """Copies the shared libraries into the package's _lib folder."""

    def run(self) -> None:
        super().run()
        given = os.environ.get("RUNJOURNAL_LIBRARY_DIR")
        source = Path(given) if given else built_library_dir()
        target = Path(self.build_lib) / "runjournal" / "_lib"
        target.mkdir(parents=True, exist_ok=True)
        for name in LIBRARIES:
            if not (source / name).is_file():
                raise SystemExit("runjournal: %s is not in %s" % (name, source))
            # copyfile follows the SONAME link to the library itself.
            shutil.copyfile(source / name, target / name)
        for name in OPTIONAL_LIBRARIES:
            if (source / name).is_file():
                shutil.copyfile(source / name, target / name)
        for language in TRANSLATIONS:
            found = source / "runjournal" / "translations" / language / "RunJournalRes.dll"
            if not found.is_file():
                raise SystemExit("runjournal: the %s translation is not in %s" % (language, found))
            (target / "translations" / language).mkdir(parents=True, exist_ok=True)
            shutil.copyfile(found, target / "translations" / language / "RunJournalRes.dll")


class BinaryDistribution(Distribution):
    """A distribution with binaries in it, installed as platform files."""

    def has_ext_modules(self) -> bool:
        return True


commands = {"build_py": BuildPyWithLibraries}
if bdist_wheel is not None:
    class PlatformWheel(bdist_wheel):
        """A wheel for this platform, for any Python 3: the package reaches
        the libraries through ctypes, not through Python's C API."""

        def get_tag(self):
            _, _, platform = super().get_tag()
            return "py3", "none", platform

    commands["bdist_wheel"] = PlatformWheel

setup(distclass=BinaryDistribution, cmdclass=commands)
