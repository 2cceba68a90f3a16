#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (among them detect_fuzz, the fast
# detection stages against their literal forms, and background_fuzz, the
# cut's options against theirs) and runs each for a bounded
# time from the seed corpus in fuzz/corpus/. Fails on any crash, leak,
# timeout, out-of-memory or sanitizer report. Installs nothing: clang and
# libclang-rt-14-dev must be there (tools/setup.sh with ZUVAVO_SETUP_FUZZ=1).
#
#   ZUVAVO_FUZZ_SECONDS   run time per target (default 60)
#   ZUVAVO_FUZZ_BUILD_DIR build folder (default build-fuzz)
#   ZUVAVO_FUZZ_JOBS      libFuzzer jobs per target (default 1: one process;
#                         more run as -jobs, each job logging to its own file)
#
# Each target runs in a folder of its own under the work folder and is
# handed its corpus folders by relative paths, as a user at the shell would:
# a target must never change folder itself.
#
# The seed corpus is written by the generator beside this script:
#   build-fuzz/fuzz/make_corpus fuzz/corpus
#   build-fuzz/fuzz/make_png_corpus fuzz/corpus
# An input that crashed a target, once the fault is fixed, is added to
# fuzz/corpus/<target>/ by hand.
set -uo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_FUZZ_BUILD_DIR:-$top/build-fuzz}"
seconds="${ZUVAVO_FUZZ_SECONDS:-60}"
jobs="${ZUVAVO_FUZZ_JOBS:-1}"
targets=(loader cut png detect background)

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DZUVAVO_FUZZ=ON -DZUVAVO_TESTS=OFF \
  -DZUVAVO_BENCH=OFF -DZUVAVO_WERROR=ON >/dev/null || exit 1
cmake --build "$build" --target loader_fuzz cut_fuzz png_fuzz detect_fuzz background_fuzz || exit 1

work="$build/fuzz-work"
rm -rf "$work"
mkdir -p "$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:print_stacktrace=1"

# The targets run side by side; new inputs go to the work folder, never into
# the corpus kept in the repository.
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/new" "$work/$t/jobs"
  jobOptions=()
  if [ "$jobs" -gt 1 ]; then jobOptions=(-jobs="$jobs" -workers="$jobs"); fi
  seeds="$(realpath --relative-to="$work/$t/jobs" "$top/fuzz/corpus/$t")"
  (cd "$work/$t/jobs" && exec "$build/fuzz/${t}_fuzz" ../new "$seeds" "${jobOptions[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$work/$t-") >"$work/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  wait "${pids[$i]}"
  status=$?
  log="$work/$t.log"
  # With -jobs, each job wrote its own log in the target's folder.
  for jobLog in "$work/$t/jobs"/fuzz-*.log; do
    [ -f "$jobLog" ] && cat "$jobLog" >>"$log"
  done
  if [ "$status" -ne 0 ] || grep -qE "runtime error:|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|SUMMARY: " "$log"; then
    echo "== fuzz target $t FAILED (status $status); log: $log" >&2
    grep -E -A40 "runtime error:|==ERROR|ERROR: libFuzzer|Test unit written" "$log" | head -80 >&2
    ls "$work"/"$t"-* 2>/dev/null >&2
    failed=1
  fi
done

echo "== fuzzing results ($seconds s per target)"
for t in "${targets[@]}"; do
  log="$work/$t.log"
  # With -jobs the log holds each job's lines: the last are taken.
  pcs=$(grep -oE "Loaded 1 modules +\([0-9]+ inline 8-bit counters" "$log" | grep -oE "[0-9]+ inline" | grep -oE "[0-9]+" | tail -1)
  last=$(grep -E "^#[0-9]+.*cov: " "$log" | tail -1)
  execs=$(grep -oE "stat::number_of_executed_units: [0-9]+" "$log" | grep -oE "[0-9]+$" | awk '{ n += $1 } END { if (NR) print n }')
  cov=$(echo "$last" | grep -oE "cov: [0-9]+" | grep -oE "[0-9]+")
  ft=$(echo "$last" | grep -oE "ft: [0-9]+" | grep -oE "[0-9]+")
  corp=$(echo "$last" | grep -oE "corp: [0-9]+/[0-9a-zA-Z]+" | cut -d' ' -f2)
  speed=$(echo "$last" | grep -oE "exec/s: [0-9]+" | grep -oE "[0-9]+")
  echo "  $t: ${execs:-?} executions (${speed:-?} exec/s), coverage ${cov:-?} of ${pcs:-?} edges, ${ft:-?} features, corpus ${corp:-?}"
done
exit "$failed"
