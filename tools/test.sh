#!/usr/bin/env bash
# Sets up, builds with warnings as errors and runs every test. A test that
# skips itself (or is disabled) fails the run unless it is named in
# ZUVAVO_EXPECTED_SKIPS (space-separated, shell patterns allowed).
#
#   ZUVAVO_BUILD_DIR       build folder (default build-test)
#   ZUVAVO_CMAKE_ARGS      more arguments for cmake
#   ZUVAVO_EXPECTED_SKIPS  tests that may skip themselves in this build
#   ZUVAVO_JOBS            parallel jobs of the build and of CTest (default: every core)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BUILD_DIR:-$top/build-test}"
jobs="${ZUVAVO_JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "test.sh: ZUVAVO_JOBS is a number of jobs, not \"$jobs\"" >&2; exit 2; }
bash "$top/tools/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DZUVAVO_WERROR=ON ${ZUVAVO_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --output-junit "$build/ctest-report.xml"
# shellcheck disable=SC2086 # the list is split on purpose
python3 "$top/tools/check_skips.py" "$build/ctest-report.xml" ${ZUVAVO_EXPECTED_SKIPS:-}
