#!/usr/bin/env python3
"""Holds src/ to its layers: which folder may include which of ours, only the
run at the root of src/, and the system's #ifdefs below platform/ and system/
only. Prints each breach on a line of its own and exits 1 when there is one.

The rules (docs/layout.md explains them):
  core, system, format, platform   include only their own folder
  detect                           core
  sheet                            core, system, format
  output                           core, system, format, res/preview_font.h
  cli                              core, system, output, res
  dialog                           core, platform, res
  web                              every layer but dialog and platform: the
                                   page's run, as the program's is the run
  the run (src/ZazoveVur.cpp)      any layer
"""
import pathlib
import re
import sys

TOP = pathlib.Path(__file__).resolve().parent.parent
SRC = TOP / "src"
RUN = "ZazoveVur.cpp"

ALLOWED = {
    "core": {"core"},
    "system": {"system"},
    "format": {"format"},
    "platform": {"platform"},
    "detect": {"core", "detect"},
    "sheet": {"core", "system", "format", "sheet"},
    "output": {"core", "system", "format", "output", "res/preview_font.h"},
    "cli": {"core", "system", "output", "res", "cli"},
    "dialog": {"core", "platform", "res", "dialog"},
    "web": {"core", "system", "format", "sheet", "detect", "output", "cli", "web"},
}
# Only these may name a system.
SYSTEM_FOLDERS = {"platform", "system"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSTEM_TEST = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b_WIN32\b", re.M)


def allowed(layer, target):
    rules = ALLOWED[layer]
    return target.split("/", 1)[0] in rules or target in rules


def main():
    breaches = []
    for path in sorted(SRC.rglob("*")):
        if path.suffix not in {".cpp", ".h", ".in"} or not path.is_file():
            continue
        relative = path.relative_to(SRC).as_posix()
        text = path.read_text(encoding="utf-8", errors="replace")
        if "/" not in relative:
            if relative != RUN:
                breaches.append(f"src/{relative}: only the run ({RUN}) stands at the root of src/")
            continue
        layer = relative.split("/", 1)[0]
        if layer not in ALLOWED:
            breaches.append(f"src/{relative}: {layer}/ is no layer that tools/check_layers.py knows")
            continue
        for target in INCLUDE.findall(text):
            # A name without a folder is a header beside the file itself.
            if "/" not in target:
                continue
            if not allowed(layer, target):
                breaches.append(f"src/{relative}: {layer}/ may not include \"{target}\"")
        if layer not in SYSTEM_FOLDERS and SYSTEM_TEST.search(text):
            breaches.append(f"src/{relative}: tests for _WIN32 belong in platform/ or system/")
    for line in breaches:
        print(f"check_layers.py: {line}", file=sys.stderr)
    if breaches:
        return 1
    print("== layers: every include follows the rules")
    return 0


if __name__ == "__main__":
    sys.exit(main())
