#!/usr/bin/env python3
"""The two package sets of tools/install-deps.sh.

`bash tools/run.sh` installs the run set (what builds the program and what it
needs at run time) and `bash tools/test.sh` the test set (the run set and what
the tests and benchmarks use). This checks that:

- the run set has what the program itself starts or talks to (xdg-utils
  opens the exports, bluez finds the devices), and none of the packages that
  only the tests use;
- the test set holds the run set and the package of every program and
  Python module that the tests, the benchmarks and the reference scripts
  run: the ones this file knows by name, and any other that the sources
  start and this machine can show the package of;
- each script installs its own set, and CI runs the test command.

Run: python3 tests/tools/tst_packagesets.py [SOURCE_DIR]
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
SCANNED = ["tests", "bench", "tools"]

# Programs the tests, benchmarks and reference scripts run, with the
# package of the test set that brings each.
PROGRAMS = {
    "python3": "python3",
    "soffice": "libreoffice-calc-nogui",
    "pdfinfo": "poppler-utils",
    "pdftoppm": "poppler-utils",
    "pdftotext": "poppler-utils",
    "save2gdf": "biosig-tools",
    "desktop-file-validate": "desktop-file-utils",
    "zip": "zip",
    "unzip": "unzip",
    "openssl": "openssl",
    "fusermount": "fuse3",
    "mount.exfat-fuse": "exfat-fuse",
    "mkfs.exfat": "exfatprogs",
    "ntfs-3g": "ntfs-3g",
    "mkntfs": "ntfs-3g",
    "mkfs.vfat": "dosfstools",
    "fusefat": "fusefat",
    "bindfs": "bindfs",
    "trash-list": "trash-cli",
    "trash-restore": "trash-cli",
    "Xvfb": "xvfb",
    "xdotool": "xdotool",
}

# Python modules outside the standard library that the scripts import.
MODULES = {
    "numpy": "python3-numpy",
    "scipy": "python3-scipy",
    "pywt": "python3-pywt",
    "mne": "python3-mne",
    "openpyxl": "python3-openpyxl",
}

# What the program itself needs at run time beyond its libraries.
RUN_TIME = ["xdg-utils", "bluez", "qt6-translations-l10n", "fonts-dejavu-core"]

# Diagnostics a test uses where they are, never needs.
OPTIONAL = {"gdb", "eu-stack"}

# C++ calls whose first argument names a program: QProcess's start, execute,
# setProgram and startDetached, QStandardPaths::findExecutable, and the test
# helpers that run one (run, runTool, mount).
CPP_START = re.compile(
    r"\b(?:start|execute|setProgram|startDetached|findExecutable|run|runTool|mount)\(\s*"
    r"(?:QStringLiteral\(|QLatin1String\()?\"([^\"]+)\"")
PY_START = re.compile(r"(?:subprocess\.\w+|Popen)\(\s*\[\s*[\"']([^\"']+)[\"']")
PY_IMPORT = re.compile(r"^\s*(?:from\s+([\w.]+)\s+import\b|import\s+([\w.]+))", re.M)
PROGRAM_NAME = re.compile(r"^(?:/[\w.+-]+)*/?[A-Za-z0-9][\w.+-]*$")


def package_set(name):
    out = subprocess.run(["bash", os.path.join(ROOT, "tools", "install-deps.sh"), name, "--list"],
                         check=True, stdout=subprocess.PIPE, text=True).stdout
    return [line.strip() for line in out.splitlines() if line.strip()]


def sources(suffixes):
    for top in SCANNED:
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in sorted(files):
                if name.endswith(suffixes):
                    path = os.path.join(folder, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        yield os.path.relpath(path, ROOT), f.read()


def started_programs():
    """Program names the sources start, each with the first file naming it."""
    found = {}
    for path, text in sources((".cpp", ".h")):
        for m in CPP_START.finditer(text):
            found.setdefault(m.group(1), path)
    for path, text in sources((".py",)):
        for m in PY_START.finditer(text):
            found.setdefault(m.group(1), path)
    return {name: path for name, path in found.items() if PROGRAM_NAME.match(name)}


def imported_modules():
    """Top-level modules the Python sources import that are neither the
    standard library's nor a script beside the importing one."""
    found = {}
    for path, text in sources((".py",)):
        folder = os.path.dirname(os.path.join(ROOT, path))
        for m in PY_IMPORT.finditer(text):
            module = (m.group(1) or m.group(2)).split(".")[0]
            if module in sys.stdlib_module_names or os.path.exists(os.path.join(folder, module + ".py")):
                continue
            found.setdefault(module, path)
    return found


def installed(package):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    return result.returncode == 0 and "install ok installed" in result.stdout


def which(program):
    if os.path.isabs(program):
        return program if os.access(program, os.X_OK) else None
    path = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"
    return shutil.which(program, path=path)


def owners(paths):
    """The package that ships each file (dpkg knows some by their /bin or /sbin
    name only): one question for them all."""
    names = {}
    for path in paths:
        for name in {path, os.path.realpath(path)}:
            names[name] = path
            if name.startswith("/usr/"):
                names[name[len("/usr"):]] = path
    result = subprocess.run(["dpkg-query", "-S"] + sorted(names), stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    found = {}
    for line in result.stdout.splitlines():
        packages, _, name = line.partition(": ")
        if name in names:
            found.setdefault(names[name], packages.split(",")[0].split(":")[0].strip())
    return found


def always_there(packages):
    """Those of the packages that every Debian system has (essential or required)."""
    result = subprocess.run(["dpkg-query", "-W", "-f=${Package} ${Essential} ${Priority}\\n"] + sorted(packages),
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return {fields[0] for fields in (line.split() for line in result.stdout.splitlines())
            if len(fields) >= 2 and (fields[1] == "yes" or fields[-1] == "required")}


class PackageSets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.run_set = package_set("run")
        cls.test_set = package_set("test")

    def test_sets_are_lists_of_names(self):
        for name, packages in (("run", self.run_set), ("test", self.test_set)):
            self.assertTrue(packages, name)
            self.assertEqual(len(packages), len(set(packages)), f"{name} set lists a package twice")
            for p in packages:
                self.assertRegex(p, r"^[a-z0-9][a-z0-9.+-]+$", f"{name} set")

    def test_run_set_has_what_the_program_needs(self):
        for p in RUN_TIME:
            self.assertIn(p, self.run_set)

    def test_test_set_holds_the_run_set(self):
        self.assertEqual([p for p in self.run_set if p not in self.test_set], [])

    def test_run_set_has_no_test_only_package(self):
        test_only = sorted(set(PROGRAMS.values()) | set(MODULES.values()))
        self.assertEqual([p for p in test_only if p in self.run_set], [])

    def test_known_programs_and_modules_are_in_the_test_set(self):
        missing = {name: p for name, p in {**PROGRAMS, **MODULES}.items() if p not in self.test_set}
        self.assertEqual(missing, {})

    def test_known_programs_come_with_their_package(self):
        # Where the package is installed, the program it is listed for is
        # there: the table names the right package.
        wrong = [f"{program} ({package})" for program, package in sorted(PROGRAMS.items())
                 if installed(package) and which(program) is None]
        self.assertEqual(wrong, [])

    def test_every_started_program_is_installed_by_the_test_set(self):
        started = started_programs()
        # The table is what the sources start: a name no source starts any
        # more goes from it.
        for program in PROGRAMS:
            if program != "python3":
                self.assertTrue(any(os.path.basename(n) == program for n in started),
                                f"{program}: no test starts it any more")
        found = {}
        for name, path in sorted(started.items()):
            if os.path.basename(name) not in PROGRAMS and os.path.basename(name) not in OPTIONAL:
                program = which(name)
                if program is not None:  # else not a program (a name in a test's data) or not here
                    found[program] = (name, path)
        packages = owners(found)  # programs of no package are the tests' own files
        everywhere = always_there(set(packages.values()))
        problems = [f"{found[program][1]} runs {found[program][0]}, of the package {package}: add it to the "
                    f"test set (tools/install-deps.sh) and to PROGRAMS here"
                    for program, package in sorted(packages.items())
                    if package not in self.test_set and package not in everywhere]
        self.assertEqual(problems, [])

    def test_every_imported_module_is_installed_by_the_test_set(self):
        unknown = [f"{path} imports {module}" for module, path in sorted(imported_modules().items())
                   if module not in MODULES]
        self.assertEqual(unknown, [], "add the module's Debian package to the test set and to MODULES here")
        for module in MODULES:
            self.assertIn(module, imported_modules(), f"{module}: no script imports it any more")

    def test_each_command_installs_its_own_set(self):
        def text(path):
            with open(os.path.join(ROOT, path), encoding="utf-8") as f:
                return f.read()

        self.assertRegex(text("tools/run.sh"), r"install-deps\.sh\"? run\b")
        self.assertNotRegex(text("tools/run.sh"), r"install-deps\.sh\"? test\b")
        self.assertRegex(text("tools/test.sh"), r"install-deps\.sh\"? test\b")
        self.assertRegex(text(".ci/run"), r"\bbash tools/test\.sh\b")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
