#!/usr/bin/env bash
# The command line's cut options on the benchmark sheets M and L: detection
# with --tolerance, --alpha-threshold and --background auto beside detection
# without them (bench_options_timing, one process, the variants in turns),
# and the whole run of --grid beside the floor under it (bench/floor.cpp with
# the grid's boxes) and beside the detected cut, the frames on tmpfs. Prints
# the tables in Markdown; bench/RESULTS.md keeps them under "The cut's
# options".
#
#   bash bench/options.sh
#
#   ROUNDS=15   rounds of bench_options_timing
#   RUNS=7      whole runs of each command
#   GRID=64x64  the grid's cell
#   ZUVAVO_BENCH_BUILD=...  build folder (default build-bench, as bench/run.sh)
#   ZUVAVO_BENCH_TMP=/dev/shm  where sheets and frames live while running
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BENCH_BUILD:-$top/build-bench}"
rounds="${ROUNDS:-15}"
runs="${RUNS:-7}"
grid="${GRID:-64x64}"

if ! log="$(cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVAVO_WERROR=ON -DZUVAVO_TESTS=OFF \
  -DZUVAVO_BENCH=ON 2>&1 && cmake --build "$build" 2>&1)"; then
  printf '%s\n' "$log" >&2
  echo "bench/options.sh: the Release build failed" >&2
  exit 1
fi
bin="$build/bench"
cut="$build/ZazoveVur"
work="$(mktemp -d "${ZUVAVO_BENCH_TMP:-/dev/shm}/zuvavo-options.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cut" "$work/floor"
for s in M L; do
  echo "making sheet $s" >&2
  "$bin/make_bench_sheet" "$s" "$work/$s.bmp" > /dev/null
done

echo "## Detection with and without the options (bench_options_timing, $rounds rounds, median ms)"
echo
echo '```'
"$bin/bench_options_timing" --rounds="$rounds" --grid="$grid" "$work/M.bmp" "$work/L.bmp" | sed "s|$work/||"
echo '```'

boxes() {  # transcript -> "XStart XEnd YStart YEnd" lines
  paste -d' ' <(sed -n 's/.*X Start \([0-9]*\) X End \([0-9]*\)$/\1 \2/p' "$1") \
    <(sed -n 's/.*Y Start \([0-9]*\) Y End \([0-9]*\)$/\1 \2/p' "$1")
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
wall() { sed -n 's/.*wall=\([0-9.]*\).*/\1/p'; }

echo
echo "## The whole run of L, frames on tmpfs ($runs runs each, in turns, median ms)"
echo
echo "| run | frames | wall ms | floor wall ms | run / floor |"
echo "|---|---|---|---|---|"
for args in "--grid $grid" "--grid $grid --trim" "-d 1"; do
  rm -rf "$work/cut/Frames"
  # shellcheck disable=SC2086 # the arguments are split on purpose
  (cd "$work/cut" && "$cut" $args ../L.bmp > ../transcript.txt)
  boxes "$work/transcript.txt" > "$work/boxes.txt"
  frames="$(wc -l < "$work/boxes.txt")"
  : > "$work/cut.times"
  : > "$work/floor.times"
  for ((i = 0; i < runs; ++i)); do
    rm -rf "$work/cut/Frames" "$work/floor/Frames"
    # shellcheck disable=SC2086
    "$bin/bench_measure" -C "$work/cut" -o /dev/null -- "$cut" $args ../L.bmp | wall >> "$work/cut.times"
    "$bin/bench_measure" -C "$work/floor" -o /dev/null -- "$bin/bench_floor" ../L.bmp ../boxes.txt | wall \
      >> "$work/floor.times"
  done
  c="$(median < "$work/cut.times")"
  f="$(median < "$work/floor.times")"
  awk -v a="$args" -v n="$frames" -v c="$c" -v f="$f" \
    'BEGIN {printf "| `%s` | %d | %.1f | %.1f | %.2f |\n", a, n, 1000 * c, 1000 * f, c / f}'
done
