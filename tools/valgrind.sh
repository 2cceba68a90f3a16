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
#   ZUVAVO_VALGRIND_SECONDS   time limit of each shard (default 600)
#   ZUVAVO_VALGRIND_SHARDS    shards the tests are split into (default: 4 a core)
#   ZUVAVO_VALGRIND_CHILDREN  yes (default) to trace the program runs that the
#                             tests start, no to check the test program alone
#                             (those runs are still checked under ASan)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_VALGRIND_BUILD_DIR:-$top/build-valgrind}"
seconds="${ZUVAVO_VALGRIND_SECONDS:-600}"
cores="$(nproc)"
shards="${ZUVAVO_VALGRIND_SHARDS:-$((4 * cores))}"
children="${ZUVAVO_VALGRIND_CHILDREN:-yes}"
[[ "$children" =~ ^(yes|no)$ ]] || { echo "valgrind.sh: ZUVAVO_VALGRIND_CHILDREN is yes or no, not \"$children\"" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is not installed (tools/setup.sh with ZUVAVO_SETUP_FUZZ=1)" >&2; exit 1; }

cmake -S "$top" -B "$build" -G Ninja -DZUVAVO_WERROR=ON -DZUVAVO_BENCH=OFF >/dev/null
cmake --build "$build" --target zuvavo_tests ZazoveVur

skip="OutputFaults.SheetTooLargeForMemoryEndsTheRunCleanly"

# The tests are split into shards, several a core so that the slow ones
# spread out, and the shards run side by side, one a core: under valgrind a
# test program runs many times slower and on one core only.
# An error in a traced program run gives status 99, which no test expects,
# so the test that started it fails as well as the whole run.
shard() {  # index
  local status=0
  GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$1" timeout "$seconds" valgrind --tool=memcheck \
    --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
    --trace-children="$children" --trace-children-skip='/bin/sh,/usr/bin/sh,/bin/dash' --vgdb=no --quiet \
    "$build/tests/zuvavo_tests" --gtest_filter="-$skip" --gtest_brief=1 \
    --gtest_output="xml:$build/valgrind-report-$1.xml" >"$build/valgrind-$1.log" 2>&1 || status=$?
  echo "$status" >"$build/valgrind-$1.status"
}
rm -f "$build"/valgrind-report*.xml "$build"/valgrind-*.status
for ((i = 0; i < shards; i++)); do
  while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do wait -n || true; done
  shard "$i" &
done
wait
failed=0
for ((i = 0; i < shards; i++)); do
  status="$(cat "$build/valgrind-$i.status")"
  if [ "$status" -ne 0 ]; then
    cat "$build/valgrind-$i.log"
    [ "$status" -eq 124 ] && echo "== valgrind shard $i of $shards: stopped after $seconds s" >&2
    echo "== valgrind shard $i of $shards FAILED (status $status); log: $build/valgrind-$i.log" >&2
    failed=1
  fi
  if [ -f "$build/valgrind-report-$i.xml" ]; then
    python3 "$top/tools/check_skips.py" "$build/valgrind-report-$i.xml" || failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
tests="$(cat "$build"/valgrind-report-*.xml | grep -c '<testcase ' || true)"
echo "== valgrind memcheck: $tests tests, no errors, no leaks ($shards shards, $cores at a time)"
