#!/usr/bin/env bash
# Sets up, builds with warnings as errors and runs every test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BUILD_DIR:-$top/build-test}"
bash "$top/tools/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DZUVAVO_WERROR=ON ${ZUVAVO_CMAKE_ARGS:-} >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
