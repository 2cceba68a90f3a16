#!/usr/bin/env bash
# The Windows program under Wine against the Linux program, on the same
# machine: the wall time of the whole cut of each sheet, frames on tmpfs,
# the median of RUNS runs that take turns. The Wine figure counts what a user
# waits for, Wine's start of the process included (the Wine server is kept
# running, as it is while a user works); the start alone is measured too.
# Writes its table into bench/RESULTS.md, between the marks
# "<!-- wine -->" and "<!-- /wine -->" below the notes, which bench/run.sh
# keeps as they are.
#
#   bash bench/wine.sh
#
#   SHEETS="M L"   which sheets      DISTANCES="1"  distances (hexadecimal)
#   RUNS=5         timed runs each   RESULTS=bench/RESULTS.md ("" for nowhere)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
sheets="${SHEETS:-M L}"
distances="${DISTANCES:-1}"
runs="${RUNS:-5}"
results="${RESULTS-$top/bench/RESULTS.md}"
linuxBuild="${ZUVAVO_BENCH_BUILD:-$top/build-bench}"
windowsBuild="${ZUVAVO_WINDOWS_BUILD_DIR:-$top/build-windows}"

cmake -S "$top" -B "$linuxBuild" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVAVO_TESTS=OFF -DZUVAVO_BENCH=ON >/dev/null
cmake --build "$linuxBuild" >/dev/null
# With the tests, as tools/test-windows.sh builds the same folder.
ZUVAVO_WINDOWS_TESTS=1 ZUVAVO_WINDOWS_BUILD_DIR="$windowsBuild" bash "$top/tools/build-windows.sh" >/dev/null
measure="$linuxBuild/bench/bench_measure"
linux="$linuxBuild/ZazoveVur"
exe="$windowsBuild/ZazoveVur.exe"

work="$(mktemp -d "${ZUVAVO_BENCH_TMP:-/dev/shm}/zuvavo-wine.XXXXXX")"
export WINEPREFIX="$windowsBuild/wine-bench-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
[ -d "$WINEPREFIX" ] || timeout 300 wineboot -i </dev/null >/dev/null 2>&1
wineserver -p  # stays up between the runs

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
wall() { sed -n 's/^wall=\([0-9.]*\) .*status=0$/\1/p'; }

mkdir -p "$work/linux" "$work/wine"
: > "$work/start.txt"
for ((i = 0; i < runs; ++i)); do
  timeout 120 "$measure" -i /dev/null -o /dev/null -- wine "$exe" --version | wall >> "$work/start.txt"
done
start="$(median < "$work/start.txt")"

table="| sheet | D | frames | run | Linux ms | Wine ms | Wine / Linux | at most |
|---|---|---|---|---|---|---|---|"
# Times one way of running on the loaded sheet: time_runs NAME ARGUMENTS...
# (no arguments: the distance on standard input, as a script gives it).
time_runs() {
  local name="$1"
  shift
  local l w
  : > "$work/l.txt"
  : > "$work/w.txt"
  # One untimed run each warms the caches; then they take turns.
  for ((i = -1; i < runs; ++i)); do
    rm -rf "$work/linux/Frames" "$work/wine/Frames"
    timeout 900 "$measure" -C "$work/linux" -i "$work/input.txt" -o /dev/null -- "$linux" "$@" | wall > "$work/one.txt"
    [ "$i" -lt 0 ] || cat "$work/one.txt" >> "$work/l.txt"
    timeout 900 "$measure" -C "$work/wine" -i "$work/input.txt" -o /dev/null -- wine "$exe" "$@" | wall > "$work/one.txt"
    [ "$i" -lt 0 ] || cat "$work/one.txt" >> "$work/w.txt"
  done
  [ "$(wc -l < "$work/l.txt")" = "$runs" ] && [ "$(wc -l < "$work/w.txt")" = "$runs" ] ||
    { echo "bench/wine.sh: a run on $s failed ($name)" >&2; exit 1; }
  l="$(median < "$work/l.txt")"
  w="$(median < "$work/w.txt")"
  table+="
$(awk -v s="$s" -v d="$d" -v f="$(cat "$work/count.txt")" -v n="$name" -v l="$l" -v w="$w" 'BEGIN {
    r = w / l; printf "| %s | %s | %s | %s | %.1f | %.1f | %.2f | 1.5 %s |", s, d, f, n, l * 1000, w * 1000, r, (r <= 1.5 ? "met" : "MISSED") }')"
}
for s in $sheets; do
  "$linuxBuild/bench/make_bench_sheet" "$s" "$work/sheet.bmp" > "$work/count.txt"
  for d in $distances; do
    printf 'sheet.bmp\n%s\n' "$d" > "$work/input.txt"
    cp "$work/sheet.bmp" "$work/linux/" && cp "$work/sheet.bmp" "$work/wine/"
    time_runs "the whole cut, frames written"
    time_runs "the cut without frame files (atlas only)" -q --no-frames --atlas atlas.json -d "$d" sheet.bmp
  done
done

section="<!-- wine -->
## Under Wine: the Windows program against the Linux one

Made by \`bash bench/wine.sh\` ($(date -u '+%Y-%m-%d %H:%M'), $(wine --version), $runs runs, median, frames on tmpfs).
The Wine time is the whole process as a user waits for it; Wine's start of a
process alone (\`ZazoveVur.exe --version\`) took $(awk -v t="$start" 'BEGIN { printf "%.0f", t * 1000 }') ms of it.
Each new file name costs Wine a scan of its folder (its names are looked up
without regard to case), so writing n frames into one folder takes time in
n squared under Wine; the second row of each sheet leaves the frame files
out.

$table
<!-- /wine -->"
printf '%s\n' "$section"
if [ -n "$results" ]; then
  python3 "$top/bench/put_section.py" "$results" wine "$section"
fi
