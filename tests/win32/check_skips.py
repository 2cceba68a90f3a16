#!/usr/bin/env python3
"""Checks that the Windows test program leaves out exactly the tests that
tests/windows-skips.txt names: every test of the Linux program missing on
Windows matches a pattern of the list, every pattern matches such a test, and
no test that runs on Windows matches one.

    check_skips.py LINUX_LIST WINDOWS_LIST SKIPS

The lists are the output of --gtest_list_tests; SKIPS holds one fnmatch
pattern a line (Suite.Test, Suite.*), with # comments.
"""
import fnmatch
import sys


def names(path):
    suite, out = "", set()
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\r\n")
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            out.add(suite + line.split("#")[0].strip())
    return out


linux, windows = names(sys.argv[1]), names(sys.argv[2])
patterns = [l.split("#")[0].strip() for l in open(sys.argv[3])]
patterns = [p for p in patterns if p]
missing = linux - windows
faults = []
for name in sorted(missing):
    if not any(fnmatch.fnmatchcase(name, p) for p in patterns):
        faults.append("%s runs on Linux but not on Windows, and the skip list does not name it" % name)
for p in patterns:
    if not any(fnmatch.fnmatchcase(name, p) for name in missing):
        faults.append("the skip list names %s, which no left-out test matches" % p)
    for name in sorted(windows):
        if fnmatch.fnmatchcase(name, p):
            faults.append("%s runs on Windows although the skip list names it (%s)" % (name, p))
for f in faults:
    print("check_skips: " + f, file=sys.stderr)
print("%d tests on Windows, %d POSIX-only tests skipped by name" % (len(windows), len(missing)))
sys.exit(1 if faults else 0)
