#!/usr/bin/env bash
# The search for slow sheets, bounded in time: builds Release, hill-climbs
# over the pattern generator's parameters (bench/slow_search.cpp) with every
# distance from 0 to 0x40 tried on each sheet, prints the worst milliseconds
# per megapixel found for the whole detection and for each stage, and keeps
# those sheets as bench cases in bench/slow_cases.txt, which bench/run.sh
# then measures beside its own sheets.
#
#   bash bench/slow_search.sh
#
# Settings from the environment:
#   SEARCH_SECONDS=120        how long the climb runs
#   SEARCH_SEED=1             where it starts; another seed, another climb
#   SEARCH_SIDE=1024          side of the square sheets searched
#   SEARCH_SCALE=4            the kept cases are this many times larger, grid and all
#   CASES=bench/slow_cases.txt  where the cases go ("" for nowhere)
#   ZUVAVO_BENCH_BUILD=...    build folder (default build-bench)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BENCH_BUILD:-$top/build-bench}"
cases="${CASES-$top/bench/slow_cases.txt}"

if ! log="$(cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVAVO_WERROR=ON -DZUVAVO_TESTS=OFF \
  -DZUVAVO_BENCH=ON 2>&1 && cmake --build "$build" --target bench_slow_search 2>&1)"; then
  printf '%s\n' "$log" >&2
  echo "bench/slow_search.sh: the Release build failed" >&2
  exit 1
fi

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$build/bench/bench_slow_search" --seconds="${SEARCH_SECONDS:-120}" --seed="${SEARCH_SEED:-1}" \
  --side="${SEARCH_SIDE:-1024}" --scale="${SEARCH_SCALE:-4}" --out="$out"
if [ -n "$cases" ]; then
  {
    echo "# Slow sheets kept by bench/slow_search.sh ($(date -u '+%Y-%m-%d %H:%M') UTC, seed ${SEARCH_SEED:-1}," \
      "${SEARCH_SECONDS:-120} s): name, make_bench_sheet layout, distance (hex)"
    cat "$out"
  } > "$cases"
  echo "kept in $cases"
fi
