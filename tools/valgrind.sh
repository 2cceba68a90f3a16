#!/usr/bin/env bash
# Runs the test program under valgrind memcheck: any invalid read or write,
# use of uninitialised memory or leak fails the run. The program runs that
# the end-to-end tests start are traced too, so the loader, the cut and the
# writer are checked on the malformed sheets and the real runs as well.
#
# Left out: the run under `ulimit -v`, which leaves valgrind no room to
# start. Runs whose shell preamble sets a limit start the program from
# /bin/sh, which is not traced; they stay in, and their forked children are
# checked. A test that skips itself fails the run, as in tools/test.sh.
#
# The build folder is its own, so that this never reconfigures the folder
# tools/test.sh uses.
#
#   ZUVAVO_VALGRIND_BUILD_DIR build folder (default build-valgrind)
#   ZUVAVO_VALGRIND_SECONDS   time limit of the whole run (default 600)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_VALGRIND_BUILD_DIR:-$top/build-valgrind}"
seconds="${ZUVAVO_VALGRIND_SECONDS:-600}"
command -v valgrind >/dev/null || { echo "valgrind is not installed (tools/setup.sh with ZUVAVO_SETUP_FUZZ=1)" >&2; exit 1; }

cmake -S "$top" -B "$build" -G Ninja -DZUVAVO_WERROR=ON -DZUVAVO_BENCH=OFF >/dev/null
cmake --build "$build" --target zuvavo_tests ZazoveVur

skip="OutputFaults.SheetTooLargeForMemoryEndsTheRunCleanly"

# An error in a traced program run gives status 99, which no test expects,
# so the test that started it fails as well as the whole run.
timeout "$seconds" valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
  --trace-children=yes --trace-children-skip='/bin/sh,/usr/bin/sh,/bin/dash' --vgdb=no --quiet \
  "$build/tests/zuvavo_tests" --gtest_filter="-$skip" --gtest_brief=1 --gtest_output="xml:$build/valgrind-report.xml"
python3 "$top/tools/check_skips.py" "$build/valgrind-report.xml"
echo "== valgrind memcheck: no errors, no leaks"
