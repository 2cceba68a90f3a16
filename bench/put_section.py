"""Puts a section made by a bench script into bench/RESULTS.md.

    python3 bench/put_section.py RESULTS MARKER SECTION

SECTION runs from "<!-- MARKER -->" to "<!-- /MARKER -->". It replaces the
section of that marker where RESULTS has one, and is added at the end
otherwise, after the "<!-- notes -->" line that bench/report.py keeps.
"""
import sys

path, marker, section = sys.argv[1], sys.argv[2], sys.argv[3]
start, end = f"<!-- {marker} -->", f"<!-- /{marker} -->"
text = open(path).read()
if start in text and end in text:
    head, rest = text.split(start, 1)
    text = head + section + rest.split(end, 1)[1]
else:
    if "<!-- notes -->" not in text:
        text += "\n<!-- notes -->\n"
    text = text.rstrip("\n") + "\n\n" + section + "\n"
open(path, "w").write(text)
