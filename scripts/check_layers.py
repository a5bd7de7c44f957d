#!/usr/bin/env python3
"""The layer rules of the source tree, checked on every #include.

    link  <-  nmea, protocol  <-  firmware, ephemeris, datalog, tools  <-  ui, cli
                                         (datalog may use tools)
    sim/ is a receiver built on the core; only the front ends and tests use it.

- The core folders and sim/ include no Qt header, nothing from ui/ and nothing from cli/.
- Qt is for the window only: src/cli includes no Qt header either, and nothing outside src/ui
  includes ui/ (the front ends stay apart).
- A core folder includes only its own folder and the folders below it; the core never includes
  sim/.

Usage: scripts/check_layers.py [ROOT]   (ROOT defaults to the repository holding this script)
Prints FILE:LINE: the include and the rule it breaks, and exits 1 when any rule is broken.
"""

import os
import re
import sys

# What each core folder may include besides its own folder.
CORE_BELOW = {
    "link": set(),
    "nmea": {"link"},
    "protocol": {"link"},
    "firmware": {"link", "nmea", "protocol"},
    "ephemeris": {"link", "nmea", "protocol"},
    "tools": {"link", "nmea", "protocol"},
    # The one KML writer lives in tools.
    "datalog": {"link", "nmea", "protocol", "tools"},
}
FRONT_ENDS = {"ui", "cli"}
OUR_FOLDERS = set(CORE_BELOW) | FRONT_ENDS | {"sim"}
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")

# Known exceptions: (path from the root, the included path) -> why it is allowed for now.
# Each one is a debt with an issue to pay it; the check still prints it as a note.
KNOWN_EXCEPTIONS = {}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Q[A-Za-z0-9_]*|Qt[A-Za-z0-9]*/.*|q[a-z0-9_]+\.h)$")


def folder_of(relative_path):
    """The layer a path from the root belongs to: 'link' for src/link/x.h, 'sim' for sim/y.h."""
    parts = relative_path.replace(os.sep, "/").split("/")
    if parts[0] == "src" and len(parts) > 2:
        return parts[1]
    if parts[0] == "sim" and len(parts) > 1:
        return "sim"
    return None


def included_folder(root, source, bracket, name):
    """The layer an include names, or None for the standard library, POSIX and other packages."""
    if bracket == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(os.path.join(root, source)), name))
        if os.path.exists(beside) and os.path.commonpath([root, beside]) == root:
            return folder_of(os.path.relpath(beside, root))
    first = name.split("/")[0]
    return first if "/" in name and first in OUR_FOLDERS else None


def broken_rule(folder, bracket, name, target):
    """The rule an include from a file in `folder` breaks, or None."""
    if bracket == "<" and QT_HEADER.match(name) and folder != "ui":
        return "Qt headers belong to src/ui only"
    if target is None or target == folder:
        return None
    if target == "ui":
        return "nothing outside src/ui includes ui/"
    if folder in CORE_BELOW or folder == "sim":
        if target == "cli":
            return "the core and sim/ do not include cli/"
    if folder in CORE_BELOW:
        if target == "sim":
            return "the core does not include sim/"
        if target not in CORE_BELOW[folder]:
            below = ", ".join(sorted(CORE_BELOW[folder]))
            return f"src/{folder} includes only its own folder" + (f" and {below}" if below else "")
    return None


def checked_files(root):
    for top in ("src", "sim"):
        for directory, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(directory, name), root)


def check(root):
    """Returns (problems, notes, number of files read); each problem is 'file:line: ...'."""
    problems, notes, count = [], [], 0
    for source in sorted(checked_files(root)):
        folder = folder_of(source)
        if folder is None:
            continue
        count += 1
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                bracket, name = match.groups()
                rule = broken_rule(folder, bracket, name,
                                   included_folder(root, source, bracket, name))
                if rule is None:
                    continue
                shown = f'"{name}"' if bracket == '"' else f"<{name}>"
                report = f"{source}:{number}: #include {shown}: {rule}"
                why = KNOWN_EXCEPTIONS.get((source, name))
                if why:
                    notes.append(f"{report} (known exception: {why})")
                else:
                    problems.append(report)
    return problems, notes, count


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else
                           os.path.join(os.path.dirname(__file__), os.pardir))
    if not os.path.isdir(os.path.join(root, "src", "link")):
        print(f"check_layers: {root} has no src/link; give the repository root", file=sys.stderr)
        return 1
    problems, notes, count = check(root)
    for note in notes:
        print(note)
    for problem in problems:
        print(problem)
    print(f"check_layers: {count} files, {len(problems)} broken rules")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
