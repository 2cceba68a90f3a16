#!/usr/bin/env bash
# The sheet's load and the detection stages timed at several thread counts
# (RunState::jobs, through bench_stages --jobs), each run pinned to the
# same cores with taskset; writes the section "Detection in bands" of
# bench/RESULTS.md (replacing it when it is there) and prints it.
#
#   bash bench/bands.sh
#
# Settings from the environment:
#   SHEETS="S M L dots"   which of the generator's sheets
#   MEMORY_SHEETS="L dense"  sheets whose peak memory through the load and the
#                         scan (bench_load_peak scan) is measured at each count
#   DISTANCE=1            the separation distance (hexadecimal)
#   JOBS="1 2 4 8"        thread counts
#   CORES=0-7             the cores every run is pinned to (taskset -c)
#   TWO_CORES=0,1         two cores for the check that 2 jobs on a 2-core
#                         machine lose nothing against 1, on M and L ("" for none)
#   RUNS=5                runs of every count, taking turns; each figure is their median
#   ZUVAVO_BENCH_BUILD=...  build folder (default build-bench, shared with run.sh)
#   RESULTS=bench/RESULTS.md  where the section goes ("" for nowhere)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_BENCH_BUILD:-$top/build-bench}"
sheets="${SHEETS:-S M L dots}"
memorysheets="${MEMORY_SHEETS-L dense}"
distance="${DISTANCE:-1}"
jobs="${JOBS:-1 2 4 8}"
cores="${CORES:-0-7}"
twocores="${TWO_CORES-0,1}"
runs="${RUNS:-5}"
results="${RESULTS-$top/bench/RESULTS.md}"

if ! log="$(cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVAVO_WERROR=ON -DZUVAVO_TESTS=OFF \
  -DZUVAVO_BENCH=ON 2>&1 && cmake --build "$build" --target bench_stages bench_load_peak make_bench_sheet 2>&1)"; then
  printf '%s\n' "$log" >&2
  echo "bench/bands.sh: the Release build failed" >&2
  exit 1
fi
bin="$build/bench"

# The same cache of sheets as bench/run.sh: keyed by the generators' source
# and the sheet's layout, made only when missing.
key="$(cat "$top/bench/make_bench_sheet.cpp" "$top/tests/support/sheet_gen.cpp" | sha256sum | cut -c1-12)"
cache="$build/sheets/$key"
mkdir -p "$cache"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
loadBefore="$(cut -d' ' -f1 /proc/loadavg)"
sheet_file() {
  local file
  file="$cache/$(printf '%s' "$1" | sha256sum | cut -c1-12)"
  if [ ! -s "$file.bmp" ] || [ ! -s "$file.count" ]; then
    echo "making sheet $1" >&2
    "$bin/make_bench_sheet" "$1" "$file.bmp.part" > "$file.count.part"
    mv "$file.bmp.part" "$file.bmp"
    mv "$file.count.part" "$file.count"
  fi
  printf '%s' "$file"
}
for s in $memorysheets; do
  file="$(sheet_file "$s")"
  for ((i = 0; i < 3; ++i)); do
    for j in $jobs; do
      echo "sheet $s, peak memory, $j jobs" >&2
      echo "$s $j $(taskset -c "$cores" "$bin/bench_load_peak" scan "$file.bmp" "$j")" >> "$data/memory.txt"
    done
  done
done
for s in $sheets; do
  file="$(sheet_file "$s")"
  # The counts take turns, run after run, so that each sees the same machine.
  for ((i = 0; i < runs; ++i)); do
    for j in $jobs; do
      echo "sheet $s, run $((i + 1)) of $runs, $j jobs" >&2
      taskset -c "$cores" "$bin/bench_stages" --sheet="$file.bmp" --distance="$distance" --label="$s" --jobs="$j" \
        --benchmark_filter='/(load|scan|merge|build|fuse|order)/' --benchmark_out="$data/$s-$j-$i.json" \
        --benchmark_out_format=json > /dev/null
    done
  done
done

if [ -n "$twocores" ]; then
  for s in M L; do
    file="$(sheet_file "$s")"
    for ((i = 0; i < runs; ++i)); do
      for j in 1 2; do
        echo "sheet $s on two cores, run $((i + 1)) of $runs, $j jobs" >&2
        taskset -c "$twocores" "$bin/bench_stages" --sheet="$file.bmp" --distance="$distance" --label="$s" \
          --jobs="$j" --benchmark_filter='/(load|scan)/' --benchmark_out="$data/two-$s-$j-$i.json" \
          --benchmark_out_format=json > /dev/null
      done
    done
  done
fi
loadAfter="$(cut -d' ' -f1 /proc/loadavg)"
section="$(python3 - "$data" "$distance" "$cores" "$runs" "$loadBefore" "$loadAfter" "$twocores" $jobs -- $sheets <<'EOF'
import glob, json, os, statistics, sys
data, distance, cores, runs, loadBefore, loadAfter, twocores = sys.argv[1:8]
rest = sys.argv[8:]
jobs = rest[:rest.index("--")]
sheets = rest[rest.index("--") + 1:]
stages = ["load", "scan", "merge", "build", "fuse", "order"]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
lines = ["## Detection in bands", "",
         f"Made by `bash bench/bands.sh`: bench_stages at `--jobs` {', '.join(jobs)} (RunState::jobs), pinned "
         f"with `taskset -c {cores}`, distance {distance}; every figure is the median of {runs} runs "
         "(the counts taking turns, each run the mean wall time of 3 iterations), in ms, on a shared machine. The load and the run scan work in "
         "bands of rows; the other stages run on one thread at any count (shown as the control). "
         "x: the time at 1 job over the time at that count. "
         f"The machine's load average was {loadBefore} as the runs began and {loadAfter} as they ended "
         f"({os.cpu_count()} logical cores).", "",
         "| sheet | stage | " + " | ".join(f"{j} jobs" for j in jobs) + " | " +
         " | ".join(f"x at {j}" for j in jobs[1:]) + " |",
         "|---|---|" + "---|" * (2 * len(jobs) - 1)]
def medians(prefix, counts):
    samples = {}
    for j in counts:
        for path in glob.glob(os.path.join(data, f"{prefix}-{j}-*.json")):
            with open(path) as f:
                for b in json.load(f)["benchmarks"]:
                    stage = b["run_name"].split("/")[2]
                    samples.setdefault((stage, j), []).append(b["real_time"] * scale[b["time_unit"]])
    return {key: statistics.median(values) for key, values in samples.items()}
for s in sheets:
    times = medians(s, jobs)
    for stage in stages:
        row = [times.get((stage, j)) for j in jobs]
        if row[0] is None:
            continue
        cells = [f"{t:.2f}" if t is not None else "-" for t in row]
        ratios = [f"{row[0] / t:.2f}" if t else "-" for t in row[1:]]
        lines.append(f"| {s} | {stage} | " + " | ".join(cells) + " | " + " | ".join(ratios) + " |")
if twocores:
    lines += ["", f"On two cores (`taskset -c {twocores}`), as on a 2-core machine: 1 job against 2, ms, the "
              f"median of {runs} runs taking turns.", "",
              "| sheet | stage | 1 job | 2 jobs | x at 2 |", "|---|---|---|---|---|"]
    for s in ["M", "L"]:
        times = medians(f"two-{s}", ["1", "2"])
        for stage in ["load", "scan"]:
            one, two = times.get((stage, "1")), times.get((stage, "2"))
            if one and two:
                lines.append(f"| {s} | {stage} | {one:.2f} | {two:.2f} | {one / two:.2f} |")
memory = {}
path = os.path.join(data, "memory.txt")
if os.path.exists(path):
    for line in open(path):
        s, j, *fields = line.split()
        memory.setdefault(s, {}).setdefault(j, []).append(dict(f.split("=") for f in fields))
if memory:
    lines += ["", "Peak resident memory through the load and the run scan (`bench_load_peak scan`, the median "
              "of 3 runs), MiB, beside the sizes of Bitmap and of the run list:", "",
              "| sheet | Bitmap | PixelList | " + " | ".join(f"peak at {j} jobs" for j in jobs) + " |",
              "|---|---|---|" + "---|" * len(jobs)]
    for s, byJobs in memory.items():
        first = byJobs[jobs[0]][0]
        peaks = [statistics.median(int(r["maxrss_kb"]) for r in byJobs[j]) / 1024 for j in jobs]
        lines.append(f"| {s} | {int(first['bitmap_bytes']) / 2**20:.1f} | {int(first['list_bytes']) / 2**20:.1f} | " +
                     " | ".join(f"{p:.1f}" for p in peaks) + " |")
print("\n".join(lines))
EOF
)"
printf '%s\n' "$section"
if [ -n "$results" ]; then
  # The section replaces its earlier self, up to the next section, or ends the file.
  python3 - "$results" "$section" <<'EOF'
import sys
path, section = sys.argv[1], sys.argv[2]
try:
    text = open(path).read()
except FileNotFoundError:
    text = "# Benchmark results\n"
head = "## Detection in bands"
if head in text:
    start = text.index(head)
    end = text.find("\n## ", start + len(head))
    text = text[:start] + section + "\n" + (text[end + 1:] if end >= 0 else "")
    text = text.rstrip("\n") + "\n"
else:
    text = text.rstrip("\n") + "\n\n" + section + "\n"
open(path, "w").write(text)
EOF
fi
