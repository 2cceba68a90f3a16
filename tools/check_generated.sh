#!/usr/bin/env bash
# Checks that the generators in the repository still make the files it
# keeps, byte for byte: samples/sheet.bmp, res/ZazoveVur.ico, fuzz/corpus/
# and tests/expected/. Inputs added to fuzz/corpus/<target>/ by hand are
# named found-* and are left out of the comparison.
#
#   ZUVAVO_BUILD_DIR       build folder for make_sample_sheet and the program (default build-test)
#   ZUVAVO_FUZZ_BUILD_DIR  build folder for make_corpus and make_png_corpus (default build-fuzz, as fuzz/run.sh makes it)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BUILD_DIR:-$top/build-test}"
fuzzbuild="${ZUVAVO_FUZZ_BUILD_DIR:-$top/build-fuzz}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
same() {  # what, made, kept
  if cmp -s "$2" "$3"; then echo "  $1: reproduced"; else echo "  $1: the generator no longer makes $3" >&2; failed=1; fi
}

[ -f "$build/build.ninja" ] || cmake -S "$top" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target make_sample_sheet >/dev/null
"$build/make_sample_sheet" "$work/sheet.bmp"
same "sample sheet" "$work/sheet.bmp" "$top/samples/sheet.bmp"

python3 "$top/tools/make_icon.py" "$work/icon.ico"
same "icon" "$work/icon.ico" "$top/res/ZazoveVur.ico"

[ -f "$fuzzbuild/build.ninja" ] || CC=clang CXX=clang++ cmake -S "$top" -B "$fuzzbuild" -G Ninja -DZUVAVO_FUZZ=ON \
  -DZUVAVO_TESTS=OFF -DZUVAVO_BENCH=OFF >/dev/null
cmake --build "$fuzzbuild" --target make_corpus make_png_corpus >/dev/null
"$fuzzbuild/fuzz/make_corpus" "$work/corpus"
"$fuzzbuild/fuzz/make_png_corpus" "$work/corpus"
if diff -r -x 'found-*' "$work/corpus" "$top/fuzz/corpus" >"$work/corpus.diff"; then
  echo "  fuzz corpus: reproduced"
else
  echo "  fuzz corpus: the generator no longer makes fuzz/corpus:" >&2
  head -20 "$work/corpus.diff" >&2
  failed=1
fi

bash "$top/tools/make_expected.sh" "$work/expected" >/dev/null
if diff -r "$work/expected" "$top/tests/expected" >"$work/expected.diff"; then
  echo "  expected results: reproduced"
else
  echo "  expected results: the program no longer gives tests/expected:" >&2
  head -20 "$work/expected.diff" >&2
  failed=1
fi
exit "$failed"
