#!/usr/bin/env bash
# The page's cut of L.png in headless Chromium beside the native
# `ZazoveVur --no-frames` of the same sheet, in one run, and the distance
# slider's redraw on M.png (bench/web_bench.mjs). Builds the Release program
# and the page, makes the sheets, serves the page on 127.0.0.1. Prints
# Markdown; bench/RESULTS.md keeps it under "The page".
#
#   bash bench/web.sh
#
#   RUNS=5                  runs of each cut
#   ZUVAVO_BENCH_BUILD=...  build folder (default build-bench, as bench/run.sh)
#   ZUVAVO_BENCH_TMP=/dev/shm  where the sheets live while running
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BENCH_BUILD:-$top/build-bench}"
runs="${RUNS:-5}"
if ! log="$(cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVAVO_WERROR=ON -DZUVAVO_TESTS=OFF \
  -DZUVAVO_BENCH=ON 2>&1 && cmake --build "$build" --target ZazoveVur make_bench_sheet make_bench_png 2>&1)"; then
  printf '%s\n' "$log" >&2
  echo "bench/web.sh: the Release build failed" >&2
  exit 1
fi
bash "$top/tools/build-web.sh" >/dev/null
(cd "$top/web" && { [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --loglevel=error >/dev/null; })
work="$(mktemp -d "${ZUVAVO_BENCH_TMP:-/dev/shm}/zuvavo-web.XXXXXX")"
server=""
trap '[ -n "$server" ] && kill "$server"; rm -rf "$work"' EXIT
for s in M L; do
  echo "making sheet $s" >&2
  "$build/bench/make_bench_sheet" "$s" "$work/$s.bmp" > /dev/null
  "$build/bench/make_bench_png" "$work/$s.bmp" "$work/$s.png"
done
python3 "$top/tools/web_server.py" --port 0 --folder "$top/dist/web" > "$work/server.txt" &
server=$!
for _ in $(seq 50); do [ -s "$work/server.txt" ] && break; sleep 0.1; done
node "$top/bench/web_bench.mjs" "$(head -1 "$work/server.txt" | sed 's|/$||')" "$build/ZazoveVur" "$work/L.png" "$work/M.png" "$runs"
