#!/usr/bin/env bash
# The whole benchmark in one command: builds Release, makes the sheets once,
# runs the program through its script input on every sheet with the frames
# on tmpfs, beside the floor, and from the command line (frames, and the atlas
# alone), then the per-stage timings; prints the table and writes it to
# bench/RESULTS.md.
#
#   bash bench/run.sh
#
# Settings from the environment:
#   SHEETS="S M L dots dense giants"   which of the generator's sheets
#   DISTANCES="0 1 2 3 8"       separation distances (hexadecimal)
#   CASES=bench/slow_cases.txt  the slow sheets that bench/slow_search.sh kept
#                               ("" for none); each runs at its own distance
#                               and at CASE_DISTANCES="1 3"
#   PNG_SHEETS="S M L dots dense"  sheets also timed as PNG ("" for none), at
#                               PNG_DISTANCES="1 3"
#   FRAME_CAP=400000            a sheet and distance that give more frames than
#                               this is timed stage by stage only: the cut and
#                               the floor would write them all to tmpfs
#   RUNS=5                      timed runs of the cut and of the floor
#   ZUVAVO_BENCH_BUILD=...      build folder (default build-bench)
#   ZUVAVO_BENCH_CONFIGURE=1    0 takes the build folder as it is configured
#                               (one with the benchmarks, of any build type)
#                               instead of making it a Release build: for a
#                               check that the script runs, not for figures
#   ZUVAVO_BENCH_TMP=/dev/shm   where sheets and frames live while running
#   RESULTS=bench/RESULTS.md    where the table goes ("" for nowhere)
#   WIDE=100000000              pixels of the one-row sheet whose loading
#                               memory is measured (0: not measured)
#   JOBS_BENCH=1                0 leaves out bench/jobs.sh (the cut on
#                               several threads, held to CORES by taskset;
#                               it takes SHEETS, DISTANCES, CASES and RUNS too)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BENCH_BUILD:-$top/build-bench}"
sheets="${SHEETS:-S M L dots dense giants}"
distances="${DISTANCES:-0 1 2 3 8}"
cases="${CASES-$top/bench/slow_cases.txt}"
casedistances="${CASE_DISTANCES:-1 3}"
pngsheets="${PNG_SHEETS-S M L dots dense}"
pngdistances="${PNG_DISTANCES:-1 3}"
framecap="${FRAME_CAP:-400000}"
runs="${RUNS:-5}"
results="${RESULTS-$top/bench/RESULTS.md}"
wide="${WIDE:-100000000}"

# Quiet unless the build fails; then its output is shown.
if [ "${ZUVAVO_BENCH_CONFIGURE:-1}" = 0 ]; then
  [ -f "$build/build.ninja" ] || { echo "bench/run.sh: $build is not configured" >&2; exit 1; }
  configure=(true)
else
  configure=(cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVAVO_WERROR=ON -DZUVAVO_TESTS=OFF
    -DZUVAVO_BENCH=ON)
fi
if ! log="$("${configure[@]}" 2>&1 && cmake --build "$build" 2>&1)"; then
  printf '%s\n' "$log" >&2
  echo "bench/run.sh: the build failed" >&2
  exit 1
fi
bin="$build/bench"
cut="$build/ZazoveVur"
[ -x "$bin/bench_stages" ] || { echo "bench/run.sh: bench_stages was not built (Google Benchmark missing?)" >&2; exit 1; }

# The slow cases: a name, the generator's layout and the distance each.
declare -A layout=() distancesOf=() sheetfile=()
for s in $sheets; do layout[$s]="$s" distancesOf[$s]="$distances"; done
allsheets="$sheets"
if [ -n "$cases" ] && [ -f "$cases" ]; then
  while read -r name caseLayout caseDistance; do
    case "$name" in ''|'#'*) continue ;; esac
    layout[$name]="layout:$caseLayout"
    distancesOf[$name]="$(printf '%s\n' $casedistances "$caseDistance" | awk '!seen[toupper($0)]++' | tr '\n' ' ')"
    allsheets="$allsheets $name"
  done < "$cases"
fi

# Sheets are kept under the build folder, keyed by the generators' source
# and the sheet's layout, and made only when missing.
key="$(cat "$top/bench/make_bench_sheet.cpp" "$top/tests/support/sheet_gen.cpp" | sha256sum | cut -c1-12)"
cache="$build/sheets/$key"
mkdir -p "$cache"
for s in $allsheets; do
  file="$(printf '%s' "${layout[$s]}" | sha256sum | cut -c1-12)"
  if [ ! -s "$cache/$file.bmp" ] || [ ! -s "$cache/$file.count" ]; then
    echo "making sheet $s" >&2
    "$bin/make_bench_sheet" "${layout[$s]}" "$cache/$file.bmp.part" > "$cache/$file.count.part"
    mv "$cache/$file.bmp.part" "$cache/$file.bmp"
    mv "$cache/$file.count.part" "$cache/$file.count"
  fi
  sheetfile[$s]="$cache/$file"
done

work="$(mktemp -d "${ZUVAVO_BENCH_TMP:-/dev/shm}/zuvavo-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cut" "$work/floor" "$work/stages" "$work/data"
data="$work/data"
: > "$data/runs.txt"

found_in() {  # transcript
  sed -n 's/^ -> \([0-9]*\) Sprites were found.*/\1/p; s/^ -> Only 1 Sprite was found.*/1/p' "$1"
}

for s in $allsheets; do
  cp "${sheetfile[$s]}.bmp" "$work/sheet.bmp"
  expected="$(cat "${sheetfile[$s]}.count")"
  read -r width height < <(od -An -tu4 -j18 -N8 "$work/sheet.bmp")
  for d in ${distancesOf[$s]}; do
    echo "sheet $s (${width} x ${height}), distance $d" >&2
    printf '%s\n%s\n' "$work/sheet.bmp" "$d" > "$data/input.txt"
    stages=(--sheet="$work/sheet.bmp" --distance="$d" --label="$s" --frames-dir="$work/stages"
      --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true
      --benchmark_out="$data/stages-$s-$d.json" --benchmark_out_format=json)

    # Frames by the million (distance 0 on a dithered sheet, where every run
    # is a sprite) would fill the memory that tmpfs has: such a sheet is
    # timed stage by stage, the report and the frames left out.
    "$cut" --no-frames -d "$d" "$work/sheet.bmp" > "$data/transcript.txt"
    found="$(found_in "$data/transcript.txt")"
    if [ "$found" -gt "$framecap" ]; then
      echo "  $found frames, over the cap of $framecap: detection alone" >&2
      echo "$s $d $width $height $found skip frames=$found" >> "$data/runs.txt"
      "$bin/bench_stages" "${stages[@]}" --benchmark_filter='/(load|scan|merge|build|fuse|order)/' > /dev/null
      continue
    fi

    # One untimed run: warms the page cache and gives the boxes for the floor.
    rm -rf "$work/cut/Frames"
    (cd "$work/cut" && "$cut" < "$data/input.txt" > "$data/transcript.txt")
    found="$(found_in "$data/transcript.txt")"
    # Sprites keep 6 pixels apart on the generator's own sheets.
    if [ "$expected" != 0 ] && [ "$((16#$d))" -ge 1 ] && [ "$((16#$d))" -le 5 ] && [ "$found" != "$expected" ]; then
      echo "  note: the cut found $found sprites, $expected were drawn" >&2
    fi
    sed -n 's/.*X Start \([0-9]*\) X End \([0-9]*\)$/\1 \2/p' "$data/transcript.txt" > "$data/x.txt"
    sed -n 's/.*Y Start \([0-9]*\) Y End \([0-9]*\)$/\1 \2/p' "$data/transcript.txt" > "$data/y.txt"
    paste -d' ' "$data/x.txt" "$data/y.txt" > "$data/boxes.txt"

    # Cut and floor take turns, so that both see the same machine.
    for ((i = 0; i < runs; ++i)); do
      rm -rf "$work/cut/Frames" "$work/floor/Frames"
      m="$("$bin/bench_measure" -C "$work/cut" -i "$data/input.txt" -o "$data/transcript.txt" -- "$cut")"
      echo "$s $d $width $height $found cut $m" >> "$data/runs.txt"
      m="$("$bin/bench_measure" -C "$work/floor" -o /dev/null -- "$bin/bench_floor" "$work/sheet.bmp" "$data/boxes.txt")"
      echo "$s $d $width $height $found floor $m" >> "$data/runs.txt"
      # The same cut from the command line; the sheet read and its boxes
      # found, nothing written; the atlas alone.
      rm -rf "$work/cut/Frames"
      m="$("$bin/bench_measure" -C "$work/cut" -o "$data/transcript.txt" -- "$cut" -d "$d" "$work/sheet.bmp")"
      echo "$s $d $width $height $found cli $m" >> "$data/runs.txt"
      m="$("$bin/bench_measure" -C "$work/cut" -o /dev/null -- "$cut" -q -d "$d" --no-frames "$work/sheet.bmp")"
      echo "$s $d $width $height $found detect $m" >> "$data/runs.txt"
      m="$("$bin/bench_measure" -C "$work/cut" -o /dev/null -- "$cut" -q -d "$d" --no-frames --atlas atlas.json \
        "$work/sheet.bmp")"
      echo "$s $d $width $height $found atlas $m" >> "$data/runs.txt"
    done
    rm -rf "$work/cut/Frames" "$work/floor/Frames" "$work/cut/atlas.json"

    "$bin/bench_stages" "${stages[@]}" > /dev/null
  done
  rm -f "$work/sheet.bmp"
done

# The PNG versions of the same sheets: the cut beside the PNG floor, and
# beside an OpenCV script that reads the sheet and writes the same boxes
# (when /usr/bin/python3 has cv2: Debian's python3-opencv, tools/setup.sh with
# ZUVAVO_SETUP_BENCH=1).
pngkey="$(cat "$top/bench/make_bench_sheet.cpp" "$top/bench/make_bench_png.cpp" | sha256sum | cut -c1-12)"
opencv=0
/usr/bin/python3 -c "import cv2" 2>/dev/null && opencv=1
[ "$opencv" = 1 ] || echo "note: /usr/bin/python3 has no cv2; the OpenCV script is left out" >&2
for s in $pngsheets; do
  [ -n "${sheetfile[$s]:-}" ] || continue
  png="$cache/$s-$pngkey.png"
  if [ ! -s "$png" ]; then
    echo "making sheet $s.png" >&2
    "$bin/make_bench_png" "${sheetfile[$s]}.bmp" "$png.part"
    mv "$png.part" "$png"
  fi
  cp "$png" "$work/sheet.png"
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$work/sheet.png")
  for d in $pngdistances; do
    echo "sheet $s.png (${width} x ${height}), distance $d" >&2
    printf '%s\n%s\n' "$work/sheet.png" "$d" > "$data/input.txt"
    rm -rf "$work/cut/Frames"
    (cd "$work/cut" && "$cut" < "$data/input.txt" > "$data/transcript.txt")
    found="$(found_in "$data/transcript.txt")"
    sed -n 's/.*X Start \([0-9]*\) X End \([0-9]*\)$/\1 \2/p' "$data/transcript.txt" > "$data/x.txt"
    sed -n 's/.*Y Start \([0-9]*\) Y End \([0-9]*\)$/\1 \2/p' "$data/transcript.txt" > "$data/y.txt"
    paste -d' ' "$data/x.txt" "$data/y.txt" > "$data/boxes.txt"
    for ((i = 0; i < runs; ++i)); do
      rm -rf "$work/cut/Frames" "$work/floor/Frames"
      m="$("$bin/bench_measure" -C "$work/cut" -i "$data/input.txt" -o "$data/transcript.txt" -- "$cut")"
      echo "$s.png $d $width $height $found cut $m" >> "$data/runs.txt"
      m="$("$bin/bench_measure" -C "$work/floor" -o /dev/null -- "$bin/bench_png_floor" "$work/sheet.png" "$data/boxes.txt")"
      echo "$s.png $d $width $height $found floor $m" >> "$data/runs.txt"
      if [ "$opencv" = 1 ]; then
        rm -rf "$work/floor/Frames"
        m="$("$bin/bench_measure" -C "$work/floor" -o /dev/null -- /usr/bin/python3 "$top/bench/opencv_cut.py" "$work/sheet.png" \
          "$data/boxes.txt")"
        echo "$s.png $d $width $height $found opencv $m" >> "$data/runs.txt"
      fi
    done
    rm -rf "$work/cut/Frames" "$work/floor/Frames"
  done
  rm -f "$work/sheet.png"
done

# The BMP loader per pixel over the forms of one sheet (M when it is run):
# palettes and RLE beside 24-bit.
formsheet=M
case " $sheets " in *" M "*) ;; *) formsheet="${sheets%% *}" ;; esac
echo "BMP forms of sheet $formsheet" >&2
"$bin/bench_bmp_load" "${sheetfile[$formsheet]}.bmp" "$runs" "$data" > /dev/null

# Loading one very wide row: the peak memory beside the size of Bitmap. The
# sheet is made for the run only (it is large) and read from the disk.
if [ "$wide" -gt 0 ]; then
  echo "sheet wide (${wide} x 1), loading" >&2
  "$bin/bench_load_peak" make "$wide" 1 "$build/wide.bmp"
  for ((i = 0; i < runs; ++i)); do
    echo "wide $wide 1 $("$bin/bench_load_peak" load "$build/wide.bmp")" >> "$data/load_peak.txt"
  done
  rm -f "$build/wide.bmp"
fi

python3 "$top/bench/report.py" "$data" "$results"

# The cut on several threads, its section after the others.
if [ "${JOBS_BENCH:-1}" != 0 ]; then
  SHEETS="$sheets" DISTANCES="${JOBS_DISTANCES:-1 3}" CASES="$cases" RUNS="$runs" RESULTS="$results" \
    ZUVAVO_BENCH_BUILD="$build" bash "$top/bench/jobs.sh" >/dev/null
fi
