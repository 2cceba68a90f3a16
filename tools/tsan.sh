#!/usr/bin/env bash
# Runs the tests of the threads under ThreadSanitizer: the pool, the safe
# write from several threads, the frame writer's faults and the runs on one
# thread and on eight (whose program is built with it too). A race, or any
# report of the sanitizer, fails the test whose run shows it.
#
#   ZUVAVO_BUILD_DIR   build folder (default build-tsan)
#   ZUVAVO_JOBS        parallel jobs of the build (default: every core)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BUILD_DIR:-$top/build-tsan}"
jobs="${ZUVAVO_JOBS:-$(nproc)}"
bash "$top/tools/setup.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUVAVO_WERROR=ON -DZUVAVO_TSAN=ON \
  -DZUVAVO_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target ZazoveVur zuvavo_pool_tests
# exitcode: a report in the program's run makes its status differ, and
# halt_on_error ends it there; the test program's own reports fail it.
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1"
"$build/tests/zuvavo_pool_tests" \
  --gtest_filter='ThreadPool.*:MemoryGate.*:SafeWrite.*:Jobs.*:OutputFaults.Frames*:OutputFaults.Sync*:Races.Killed*:Races.AFolderSwapped*'
