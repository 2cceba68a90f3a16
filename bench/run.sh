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
#   SHEETS="S M L dots dense"   which sheets
#   DISTANCES="1 3"             separation distances (hexadecimal)
#   RUNS=5                      timed runs of the cut and of the floor
#   ZUVAVO_BENCH_BUILD=...      build folder (default build-bench)
#   ZUVAVO_BENCH_TMP=/dev/shm   where sheets and frames live while running
#   RESULTS=bench/RESULTS.md    where the table goes ("" for nowhere)
#   WIDE=100000000              pixels of the one-row sheet whose loading
#                               memory is measured (0: not measured)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BENCH_BUILD:-$top/build-bench}"
sheets="${SHEETS:-S M L dots dense}"
distances="${DISTANCES:-1 3}"
runs="${RUNS:-5}"
results="${RESULTS-$top/bench/RESULTS.md}"
wide="${WIDE:-100000000}"

# Quiet unless the build fails; then its output is shown.
if ! log="$(cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVAVO_WERROR=ON -DZUVAVO_TESTS=OFF \
  -DZUVAVO_BENCH=ON 2>&1 && cmake --build "$build" 2>&1)"; then
  printf '%s\n' "$log" >&2
  echo "bench/run.sh: the Release build failed" >&2
  exit 1
fi
bin="$build/bench"
cut="$build/ZazoveVur"
[ -x "$bin/bench_stages" ] || { echo "bench/run.sh: bench_stages was not built (Google Benchmark missing?)" >&2; exit 1; }

# Sheets are kept under the build folder, keyed by the generator's source,
# and made only when missing.
key="$(sha256sum "$top/bench/make_bench_sheet.cpp" | cut -c1-12)"
cache="$build/sheets/$key"
mkdir -p "$cache"
for s in $sheets; do
  if [ ! -s "$cache/$s.bmp" ] || [ ! -s "$cache/$s.count" ]; then
    echo "making sheet $s" >&2
    "$bin/make_bench_sheet" "$s" "$cache/$s.bmp.part" > "$cache/$s.count.part"
    mv "$cache/$s.bmp.part" "$cache/$s.bmp"
    mv "$cache/$s.count.part" "$cache/$s.count"
  fi
done

work="$(mktemp -d "${ZUVAVO_BENCH_TMP:-/dev/shm}/zuvavo-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cut" "$work/floor" "$work/stages" "$work/data"
data="$work/data"
: > "$data/runs.txt"

for s in $sheets; do
  cp "$cache/$s.bmp" "$work/sheet.bmp"
  expected="$(cat "$cache/$s.count")"
  read -r width height < <(od -An -tu4 -j18 -N8 "$work/sheet.bmp")
  for d in $distances; do
    echo "sheet $s (${width} x ${height}), distance $d" >&2
    printf '%s\n%s\n' "$work/sheet.bmp" "$d" > "$data/input.txt"

    # One untimed run: warms the page cache and gives the boxes for the floor.
    rm -rf "$work/cut/Frames"
    (cd "$work/cut" && "$cut" < "$data/input.txt" > "$data/transcript.txt")
    found="$(sed -n 's/^ -> \([0-9]*\) Sprites were found.*/\1/p; s/^ -> Only 1 Sprite was found.*/1/p' "$data/transcript.txt")"
    if [ "$found" != "$expected" ]; then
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

    "$bin/bench_stages" --sheet="$work/sheet.bmp" --distance="$d" --label="$s" --frames-dir="$work/stages" \
      --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
      --benchmark_out="$data/stages-$s-$d.json" --benchmark_out_format=json > /dev/null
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
for s in $sheets; do
  png="$cache/$s-$pngkey.png"
  if [ ! -s "$png" ]; then
    echo "making sheet $s.png" >&2
    "$bin/make_bench_png" "$cache/$s.bmp" "$png.part"
    mv "$png.part" "$png"
  fi
  cp "$png" "$work/sheet.png"
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$work/sheet.png")
  for d in $distances; do
    echo "sheet $s.png (${width} x ${height}), distance $d" >&2
    printf '%s\n%s\n' "$work/sheet.png" "$d" > "$data/input.txt"
    rm -rf "$work/cut/Frames"
    (cd "$work/cut" && "$cut" < "$data/input.txt" > "$data/transcript.txt")
    found="$(sed -n 's/^ -> \([0-9]*\) Sprites were found.*/\1/p; s/^ -> Only 1 Sprite was found.*/1/p' "$data/transcript.txt")"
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
"$bin/bench_bmp_load" "$cache/$formsheet.bmp" "$runs" "$data" > /dev/null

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
