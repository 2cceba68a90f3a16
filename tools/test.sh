#!/usr/bin/env bash
# Sets up, builds with warnings as errors and runs every test. A test that
# skips itself (or is disabled) fails the run unless it is named in
# ZUVAVO_EXPECTED_SKIPS (space-separated, shell patterns allowed).
#
#   ZUVAVO_BUILD_DIR       build folder (default build-test)
#   ZUVAVO_CMAKE_ARGS      more arguments for cmake
#   ZUVAVO_EXPECTED_SKIPS  tests that may skip themselves in this build
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BUILD_DIR:-$top/build-test}"
bash "$top/tools/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DZUVAVO_WERROR=ON ${ZUVAVO_CMAKE_ARGS:-} >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --output-junit "$build/ctest-report.xml"
# shellcheck disable=SC2086 # the list is split on purpose
python3 "$top/tools/check_skips.py" "$build/ctest-report.xml" ${ZUVAVO_EXPECTED_SKIPS:-}
