#!/usr/bin/env python3
"""Fails when a test was skipped or disabled that the caller did not expect.

    check_skips.py REPORT [EXPECTED ...]

REPORT is a JUnit XML report: ctest's --output-junit or a test program's
--gtest_output=xml. Each EXPECTED is a test name (Suite.Test, shell patterns
allowed) that may be skipped in this run. A test that was not run for any
other reason fails the check, so that a missing tool or a lost build option
cannot pass as success.
"""
import fnmatch
import sys
import xml.etree.ElementTree as ET


def test_name(case):
    # ctest names the case itself; gtest gives the suite as classname.
    name = case.get("name", "")
    suite = case.get("classname", "")
    return name if "." in name or not suite else f"{suite}.{name}"


def not_run(case):
    if case.find("skipped") is not None:
        return True
    return case.get("status") in ("notrun", "disabled") or case.get("result") == "skipped"


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    expected = argv[2:]
    cases = list(ET.parse(argv[1]).getroot().iter("testcase"))
    if not cases:
        print(f"check_skips: no tests in {argv[1]}", file=sys.stderr)
        return 1
    unexpected, allowed = [], []
    for case in cases:
        if not not_run(case):
            continue
        name = test_name(case)
        (allowed if any(fnmatch.fnmatchcase(name, p) for p in expected) else unexpected).append(name)
    for name in allowed:
        print(f"check_skips: {name} was skipped, as expected here")
    for pattern in expected:
        if not any(fnmatch.fnmatchcase(n, pattern) for n in allowed):
            print(f"check_skips: note: {pattern} was expected to be skipped but ran")
    for name in unexpected:
        print(f"check_skips: {name} did not run; skipped or disabled tests fail the run", file=sys.stderr)
    return 1 if unexpected else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
