#!/usr/bin/env bash
# The Windows program's frame writing under Wine: the wall time of a cut of
# n frames of 4 x 4 pixels (a grid, so that the cut itself costs next to
# nothing), into a fresh folder and again over the frames of the run before,
# the median of RUNS runs, frames on tmpfs. With BEFORE set to another
# build's ZazoveVur.exe, that one is timed too, taking turns with this
# tree's, so that the two see the same machine.
# Writes its table into bench/RESULTS.md, between the marks
# "<!-- wine-write -->" and "<!-- /wine-write -->".
#
#   bash bench/wine_write.sh
#
#   FRAMES="1000 2000 4000"  frames a cut   RUNS=3  timed runs each
#   BEFORE=old/ZazoveVur.exe the build to compare with (none by default)
#   BEFORE_LABEL="..."       what the table calls it
#   BEFORE_NOTE="..."        a sentence on it for the notes above the table
#   NOW_LABEL="this tree"    what the table calls this tree's build
#   RESULTS=bench/RESULTS.md ("" for nowhere)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
frames="${FRAMES:-1000 2000 4000}"
runs="${RUNS:-3}"
before="${BEFORE:-}"
beforeLabel="${BEFORE_LABEL:-before}"
nowLabel="${NOW_LABEL:-this tree}"
results="${RESULTS-$top/bench/RESULTS.md}"
windowsBuild="${ZUVAVO_WINDOWS_BUILD_DIR:-$top/build-windows}"

# With the tests, as tools/test-windows.sh builds the same folder.
ZUVAVO_WINDOWS_TESTS=1 ZUVAVO_WINDOWS_BUILD_DIR="$windowsBuild" bash "$top/tools/build-windows.sh" >/dev/null
work="$(mktemp -d "${ZUVAVO_BENCH_TMP:-/dev/shm}/zuvavo-wine-write.XXXXXX")"
export WINEPREFIX="$windowsBuild/wine-bench-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
[ -d "$WINEPREFIX" ] || timeout 300 wineboot -i </dev/null >/dev/null 2>&1 ||
  { echo "bench/wine_write.sh: wineboot failed" >&2; exit 1; }
wineserver -p  # stays up between the runs

names=(now)
cp "$windowsBuild/ZazoveVur.exe" "$work/now.exe"
if [ -n "$before" ]; then
  names=(before now)
  cp "$before" "$work/before.exe"
fi

# A 24-bit BMP of 40 cells of 4 x 4 pixels a row, n cells in all.
make_sheet() {
  python3 - "$1" "$2" <<'EOF'
import struct, sys
count, path = int(sys.argv[1]), sys.argv[2]
width, height = 160, 4 * ((count + 39) // 40)
stride = (width * 3 + 3) & ~3
pixels = bytearray()
for y in range(height):
    row = bytearray()
    for x in range(width):
        row += bytes(((x * 37 + y * 11) & 255, (x * 5) & 255, (y * 3) & 255))
    pixels += row + bytes(stride - len(row))
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(path, "wb").write(header + info + pixels)
EOF
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One timed cut into folder: seconds on stdout. cut EXE FOLDER COUNT
cut() {
  local start end
  start="$(date +%s.%N)"
  (cd "$work" && timeout 900 wine "$1" -q --grid 4x4 --keep-empty -o "$2" "sheet-$3.bmp" </dev/null >/dev/null) ||
    { echo "bench/wine_write.sh: $1 failed on $3 frames" >&2; exit 1; }
  end="$(date +%s.%N)"
  [ "$(find "$work/$2" -mindepth 1 | wc -l)" = "$3" ] ||
    { echo "bench/wine_write.sh: $1 left other than its $3 frames in $2" >&2; exit 1; }
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", e - s }'
}

# One row a cut: each build's median, and with BEFORE their ratio.
if [ -n "$before" ]; then
  table="| frames | run | $beforeLabel, Wine ms | $nowLabel, Wine ms | $nowLabel / $beforeLabel |
|---|---|---|---|---|"
else
  table="| frames | run | $nowLabel, Wine ms |
|---|---|---|"
fi
for n in $frames; do
  make_sheet "$n" "$work/sheet-$n.bmp"
  for name in "${names[@]}"; do : > "$work/$name-fresh.txt" && : > "$work/$name-rerun.txt"; done
  # One untimed round warms the caches; then the builds take turns.
  for ((i = -1; i < runs; ++i)); do
    for name in "${names[@]}"; do
      rm -rf "$work/frames"
      fresh="$(cut "$name.exe" frames "$n")"
      rerun="$(cut "$name.exe" frames "$n")"
      [ "$i" -lt 0 ] && continue
      echo "$fresh" >> "$work/$name-fresh.txt"
      echo "$rerun" >> "$work/$name-rerun.txt"
    done
  done
  for run in fresh rerun; do
    what="a fresh folder"
    [ "$run" = fresh ] || what="again, over the same frames"
    row="| $n | $what |"
    for name in "${names[@]}"; do
      median < "$work/$name-$run.txt" > "$work/$name-median.txt"
      row+="$(awk '{ printf " %.0f |", $1 * 1000 }' "$work/$name-median.txt")"
    done
    [ -z "$before" ] ||
      row+="$(paste "$work/now-median.txt" "$work/before-median.txt" | awk '{ printf " %.2f |", $1 / $2 }')"
    table+="
$row"
  done
done

# The note on the other build, as a line of its own.
beforeNote="${BEFORE_NOTE:+
$BEFORE_NOTE}"
section="<!-- wine-write -->
## Under Wine: writing the frames

Made by \`bash bench/wine_write.sh\` ($(date -u '+%Y-%m-%d %H:%M'), $(wine --version), $runs runs, median, frames on tmpfs).
A cut of n frames of 4 x 4 pixels (\`--grid 4x4 --keep-empty\`, 24-bit BMP
frames), the whole process timed as a user waits for it, Wine's start
included; first into a folder that does not exist, then again into the
folder the first run filled. The builds took turns, on a machine shared with
other work: single figures move by some tens of percent.${beforeNote}

$table
<!-- /wine-write -->"
printf '%s\n' "$section"
if [ -n "$results" ]; then
  python3 "$top/bench/put_section.py" "$results" wine-write "$section"
fi
