#!/usr/bin/env bash
# Runs clang-tidy with the checks in .clang-tidy on every source file in
# src/, from the compile commands of a configured build; any finding fails.
# The Windows platform layer and the Windows file access are left out: the
# Linux build does not compile them; so is the page's front end (src/web/),
# which only Emscripten's compiler builds, with warnings as errors.
#
#   ZUVAVO_BUILD_DIR  build folder with compile_commands.json (default build-test)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BUILD_DIR:-$top/build-test}"
[ -f "$build/compile_commands.json" ] || { echo "tidy.sh: no compile_commands.json in $build (run tools/test.sh first)" >&2; exit 1; }
cd "$top"
if ! git ls-files -z 'src/*.cpp' ':(exclude)src/*/win32/*' ':(exclude)src/web/*' | xargs -0 -P"$(nproc)" -n1 clang-tidy -p "$build" --quiet 2> >(grep -v "warnings\? generated\.$\|warnings\? treated as errors$\|^Suppressed \|^Use -header-filter\|^Error while processing" >&2); then
  echo "tidy.sh: clang-tidy found problems in src/ (see above)" >&2
  exit 1
fi
echo "== clang-tidy: src/ is clean"
