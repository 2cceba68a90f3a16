#!/usr/bin/env bash
# The cut on several threads: the command line's cut at --jobs 1, 2 and 4
# beside the single-thread in-place floor (bench_floor) on every sheet, with
# peak memory; a batch of 8 M-sized sheets at --jobs 4 beside the same batch
# at --jobs 1; and --jobs 2 beside --jobs 1 on two cores, as a two-core
# machine runs them. Writes the section "Threads" of bench/RESULTS.md (after
# bench/run.sh's own, which calls it) and prints it.
#
#   bash bench/jobs.sh
#
# Settings from the environment:
#   SHEETS="S M L dots dense giants"   which of the generator's sheets
#   DISTANCES="1 3"             separation distances (hexadecimal); bench/run.sh
#                               passes JOBS_DISTANCES (default "1 3")
#   CASES=bench/slow_cases.txt  the slow sheets at DISTANCES ("" for none)
#   RUNS=5                      timed runs of each; the table shows medians
#   CORES=8-12                  the cores every timed run is held to
#                               (taskset): the threads, and one for the run's
#                               own thread that prints
#   PAIR=13,14                  the two cores of the two-core runs
#   ZUVAVO_BENCH_BUILD=...      build folder (default build-bench)
#   ZUVAVO_BENCH_TMP=/dev/shm   where sheets and frames live while running
#   RESULTS=bench/RESULTS.md    where the section goes ("" for nowhere)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BENCH_BUILD:-$top/build-bench}"
sheets="${SHEETS:-S M L dots dense giants}"
distances="${DISTANCES:-1 3}"
cases="${CASES-$top/bench/slow_cases.txt}"
runs="${RUNS:-5}"
cores="${CORES:-8-12}"
pair="${PAIR:-13,14}"
results="${RESULTS-$top/bench/RESULTS.md}"

if ! log="$(cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVAVO_WERROR=ON -DZUVAVO_TESTS=OFF \
  -DZUVAVO_BENCH=ON 2>&1 && cmake --build "$build" --target ZazoveVur bench_measure bench_floor make_bench_sheet 2>&1)"; then
  printf '%s\n' "$log" >&2
  echo "bench/jobs.sh: the Release build failed" >&2
  exit 1
fi
bin="$build/bench"
cut="$build/ZazoveVur"

declare -A layout=()
all=""
for s in $sheets; do layout[$s]="$s" all="$all $s"; done
if [ -n "$cases" ] && [ -f "$cases" ]; then
  while read -r name caseLayout _; do
    case "$name" in '' | '#'*) continue ;; esac
    layout[$name]="layout:$caseLayout" all="$all $name"
  done <"$cases"
fi
# The sheets are cached as bench/run.sh caches them.
key="$(cat "$top/bench/make_bench_sheet.cpp" "$top/tests/support/sheet_gen.cpp" | sha256sum | cut -c1-12)"
cache="$build/sheets/$key"
mkdir -p "$cache"
declare -A sheetfile=()
for s in $all M dots; do  # M for the batch, M and dots for two cores
  file="$(printf '%s' "${layout[$s]:-$s}" | sha256sum | cut -c1-12)"
  if [ ! -s "$cache/$file.bmp" ]; then
    echo "making sheet $s" >&2
    "$bin/make_bench_sheet" "${layout[$s]:-$s}" "$cache/$file.bmp.part" >"$cache/$file.count.part"
    mv "$cache/$file.bmp.part" "$cache/$file.bmp"
    mv "$cache/$file.count.part" "$cache/$file.count"
  fi
  sheetfile[$s]="$cache/$file.bmp"
done

work="$(mktemp -d "${ZUVAVO_BENCH_TMP:-/dev/shm}/zuvavo-jobs.XXXXXX")"
trap 'rm -rf "$work"' EXIT
data="$work/data"
mkdir -p "$work/cut" "$work/floor" "$data"
: >"$data/runs.txt"

measure() {  # label, folder, command...
  local label="$1" dir="$2"
  shift 2
  rm -rf "$dir/Frames" "$dir/out"
  echo "$label $(taskset -c "$cores" "$bin/bench_measure" -C "$dir" -o /dev/null -- "$@")" >>"$data/runs.txt"
}

for s in $all; do
  cp "${sheetfile[$s]}" "$work/sheet.bmp"
  for d in $distances; do
    echo "sheet $s, distance $d" >&2
    # One untimed run: warms the page cache and gives the boxes for the floor.
    rm -rf "$work/cut/Frames"
    (cd "$work/cut" && "$cut" --jobs 1 -d "$d" "$work/sheet.bmp" >"$data/transcript.txt")
    found="$(sed -n 's/^ -> \([0-9]*\) Sprites were found.*/\1/p; s/^ -> Only 1 Sprite was found.*/1/p' "$data/transcript.txt")"
    paste -d' ' <(sed -n 's/.*X Start \([0-9]*\) X End \([0-9]*\)$/\1 \2/p' "$data/transcript.txt") \
      <(sed -n 's/.*Y Start \([0-9]*\) Y End \([0-9]*\)$/\1 \2/p' "$data/transcript.txt") >"$data/boxes.txt"
    for ((i = 0; i < runs; ++i)); do
      measure "$s $d $found floor" "$work/floor" "$bin/bench_floor" "$work/sheet.bmp" "$data/boxes.txt"
      for j in 1 2 4; do
        measure "$s $d $found jobs$j" "$work/cut" "$cut" --jobs "$j" -d "$d" "$work/sheet.bmp"
      done
    done
  done
done

# The batch: eight copies of M, each into its own folder, with the transcript.
for k in 1 2 3 4 5 6 7 8; do cp "${sheetfile[M]}" "$work/m$k.bmp"; done
echo "batch of 8 M sheets" >&2
for ((i = 0; i < runs; ++i)); do
  for j in 1 4; do
    measure "batch 1 0 jobs$j" "$work/cut" "$cut" --jobs "$j" -o out "$work"/m{1,2,3,4,5,6,7,8}.bmp
  done
done

# Two cores: the default there is --jobs 2.
echo "two cores" >&2
for s in M dots; do
  cp "${sheetfile[$s]}" "$work/sheet.bmp"
  for ((i = 0; i < runs; ++i)); do
    for j in 1 2; do
      rm -rf "$work/cut/Frames"
      echo "pair-$s 1 0 jobs$j $(taskset -c "$pair" "$bin/bench_measure" -C "$work/cut" -o /dev/null -- "$cut" --jobs "$j" \
        "$work/sheet.bmp")" >>"$data/runs.txt"
    done
  done
done

python3 - "$data/runs.txt" "$results" "$cores" "$pair" "$runs" <<'EOF'
import re, statistics, sys
runs_path, results, cores, pair, count = sys.argv[1:6]
rows = {}
order = []
for line in open(runs_path):
    sheet, d, found, kind, *fields = line.split()
    values = dict(f.split("=") for f in fields)
    key = (sheet, d)
    if key not in rows:
        rows[key] = {"found": found}
        order.append(key)
    rows[key].setdefault(kind, []).append(values)

def med(key, kind, field):
    return statistics.median(float(v[field]) for v in rows[key][kind])

out = ["## Threads", "",
       f"Made by `bash bench/jobs.sh` (which `bash bench/run.sh` runs last): the command line's cut at `--jobs 1`, 2 and 4 "
       f"beside the floor (`bench_floor`: one thread, each frame written in place), every run held to the cores {cores} by "
       f"taskset (a machine shared with other work: medians of {count} runs), the frames on tmpfs. Wall ms, and peak "
       "resident MiB.", "",
       "| sheet | D | frames | floor ms | jobs 1 ms | jobs 2 ms | jobs 4 ms | jobs 1 / floor | jobs 2 / floor | jobs 4 / floor "
       "| floor MiB | jobs 1 MiB | jobs 4 MiB |",
       "|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
for key in order:
    if key[0] == "batch" or key[0].startswith("pair-"):
        continue
    floor = med(key, "floor", "wall") * 1e3
    j = {n: med(key, f"jobs{n}", "wall") * 1e3 for n in (1, 2, 4)}
    mib = lambda kind: med(key, kind, "maxrss_kb") / 1024
    out.append(f"| {key[0]} | {key[1]} | {rows[key]['found']} | {floor:.1f} | {j[1]:.1f} | {j[2]:.1f} | {j[4]:.1f} | "
               f"{j[1] / floor:.2f} | {j[2] / floor:.2f} | {j[4] / floor:.2f} | {mib('floor'):.1f} | {mib('jobs1'):.1f} | "
               f"{mib('jobs4'):.1f} |")
batch = ("batch", "1")
if batch in rows:
    one, four = med(batch, "jobs1", "wall") * 1e3, med(batch, "jobs4", "wall") * 1e3
    out += ["", "A batch of 8 M sheets (distance 1, each into its own folder, with the transcript), on the same cores:", "",
            "| batch | jobs 1 ms | jobs 4 ms | jobs 4 / jobs 1 | jobs 1 MiB | jobs 4 MiB |", "|---|---|---|---|---|---|",
            f"| 8 x M | {one:.1f} | {four:.1f} | {four / one:.2f} | {med(batch, 'jobs1', 'maxrss_kb') / 1024:.1f} | "
            f"{med(batch, 'jobs4', 'maxrss_kb') / 1024:.1f} |"]
pairs = [k for k in order if k[0].startswith("pair-")]
if pairs:
    out += ["", f"Two cores (taskset -c {pair}), distance 1: the default there is `--jobs 2`.", "",
            "| sheet | jobs 1 ms | jobs 2 ms | jobs 2 / jobs 1 |", "|---|---|---|---|"]
    for key in pairs:
        one, two = med(key, "jobs1", "wall") * 1e3, med(key, "jobs2", "wall") * 1e3
        out.append(f"| {key[0][5:]} | {one:.1f} | {two:.1f} | {two / one:.2f} |")
section = "\n".join(out) + "\n"
print(section)
if results:
    try:
        text = open(results).read()
    except FileNotFoundError:
        text = ""
    text = re.sub(r"\n## Threads\n.*?(?=\n## |\Z)", "\n", text, flags=re.S).rstrip("\n")
    open(results, "w").write((text + "\n\n" if text else "") + section)
EOF
