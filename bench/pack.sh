#!/usr/bin/env bash
# The packed sheet (--pack) on the benchmark sheets M, L and dots at distance
# 1: the whole run that packs the frames beside the run that writes them as
# files and the run that writes neither (the detection under both), all on
# tmpfs, in turns; and the pages' fill ratio (the frames' pixels over the
# pages' pixels) and count, read back from the atlas through PIL. Prints the
# table in Markdown; bench/RESULTS.md keeps it under "The packed sheet".
#
#   bash bench/pack.sh
#
#   RUNS=5      whole runs of each command
#   PACK_SHEETS="M L dots"
#   ZUVAVO_BENCH_BUILD=...  build folder (default build-bench, as bench/run.sh)
#   ZUVAVO_BENCH_TMP=/dev/shm  where sheets and outputs live while running
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BENCH_BUILD:-$top/build-bench}"
runs="${RUNS:-5}"
sheets="${PACK_SHEETS:-M L dots}"

if ! log="$(cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVAVO_WERROR=ON -DZUVAVO_TESTS=OFF \
  -DZUVAVO_BENCH=ON 2>&1 && cmake --build "$build" 2>&1)"; then
  printf '%s\n' "$log" >&2
  echo "bench/pack.sh: the Release build failed" >&2
  exit 1
fi
bin="$build/bench"
cut="$build/ZazoveVur"
work="$(mktemp -d "${ZUVAVO_BENCH_TMP:-/dev/shm}/zuvavo-pack.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
wall() { sed -n 's/.*wall=\([0-9.]*\).*/\1/p'; }
# The frame count, fill ratio, page count and page sizes of the atlas at $1 and those it links.
fill() {
  /usr/bin/python3 - "$1" <<'PY'
import json, pathlib, sys
first = pathlib.Path(sys.argv[1])
data = json.loads(first.read_text())
atlases = [data] + [json.loads((first.parent / n).read_text()) for n in data["meta"].get("related_multi_packs", [])]
used = sum(f["frame"]["w"] * f["frame"]["h"] for a in atlases for f in a["frames"].values())
pages = sum(a["meta"]["size"]["w"] * a["meta"]["size"]["h"] for a in atlases)
sizes = " ".join(f'{a["meta"]["size"]["w"]}x{a["meta"]["size"]["h"]}' for a in atlases)
count = sum(len(a["frames"]) for a in atlases)
print(f"{count} {used / pages:.3f} {len(atlases)} {sizes}")
PY
}

echo "| sheet | frames | packing | pages | fill | detection ms | frames as files ms | packed ms | packing's cost / the files' |"
echo "|---|---|---|---|---|---|---|---|---|"
for s in $sheets; do
  echo "making sheet $s" >&2
  "$bin/make_bench_sheet" "$s" "$work/$s.bmp" > /dev/null
  for packing in "" "--padding 2 --extrude 1" "--power-of-two"; do
    # shellcheck disable=SC2086 # the options are split on purpose
    (cd "$work/run" && "$cut" -q -d 1 --no-frames --pack p.png $packing --atlas a.json "../$s.bmp")
    read -r frames ratio pages sizes < <(fill "$work/run/a.json")
    rm -rf "$work/run"/*
    : > "$work/detect.times"
    : > "$work/files.times"
    : > "$work/pack.times"
    for ((i = 0; i < runs; ++i)); do
      "$bin/bench_measure" -C "$work/run" -o /dev/null -- "$cut" -q -d 1 --no-frames "../$s.bmp" | wall >> "$work/detect.times"
      rm -rf "$work/run/Frames"
      "$bin/bench_measure" -C "$work/run" -o /dev/null -- "$cut" -q -d 1 "../$s.bmp" | wall >> "$work/files.times"
      rm -rf "$work/run/Frames"
      # shellcheck disable=SC2086
      "$bin/bench_measure" -C "$work/run" -o /dev/null -- "$cut" -q -d 1 --no-frames --pack p.png $packing "../$s.bmp" |
        wall >> "$work/pack.times"
      rm -f "$work/run"/p*.png
    done
    d="$(median < "$work/detect.times")"
    f="$(median < "$work/files.times")"
    p="$(median < "$work/pack.times")"
    awk -v s="$s" -v n="$frames" -v k="${packing:-(defaults)}" -v pages="$pages ($sizes)" -v r="$ratio" -v d="$d" \
      -v f="$f" -v p="$p" 'BEGIN {printf "| %s | %s | `%s` | %s | %s | %.1f | %.1f | %.1f | %.2f |\n", s, n, k, pages, r,
        1000 * d, 1000 * f, 1000 * p, (p - d) / (f - d)}'
  done
  rm -f "$work/$s.bmp"
done
