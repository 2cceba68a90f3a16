#!/usr/bin/env bash
# Writes the expected results of the sample sheet, tests/expected/: for the
# distances 1 and 3, the transcript of a script run on samples/sheet.bmp and
# every frame it writes. Only for a deliberate change of the program's
# output; the end-to-end tests compare every run with these files.
#
#   bash tools/make_expected.sh [FOLDER]   (default tests/expected)
#   ZUVAVO_BUILD_DIR   build folder with the program (default build-test)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BUILD_DIR:-$top/build-test}"
out="${1:-$top/tests/expected}"
[ -f "$build/build.ninja" ] || cmake -S "$top" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target ZazoveVur >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for d in 1 3; do
  run="$work/sample-d$d"
  mkdir -p "$run"
  cp "$top/samples/sheet.bmp" "$run/sheet.bmp"
  (cd "$run" && printf 'sheet.bmp\n%s\n' "$d" | "$build/ZazoveVur" > transcript.txt)
  rm -rf "$out/sample-d$d"
  mkdir -p "$out/sample-d$d"
  mv "$run/transcript.txt" "$run"/Frames/*.bmp "$out/sample-d$d/"
done
echo "wrote $out/sample-d1 and $out/sample-d3"
