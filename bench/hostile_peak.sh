#!/usr/bin/env bash
# The peak memory and time of the program on each hostile file
# (bench/make_hostile), as bench/RESULTS.md gives them:
#
#   bench/hostile_peak.sh PROGRAM DIR
#
# prints a table row per file: its size, the exit status, the wall time and
# the maximum resident set (GNU time -v). The frames go into a scratch folder.
set -uo pipefail
program="$1"
dir="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
echo "| file | bytes | exit | wall s | peak MiB |"
echo "|---|---|---|---|---|"
for file in "$dir"/*; do
  /usr/bin/time -v -o "$scratch/time" "$program" -q -o "$scratch/frames" "$file" >/dev/null 2>"$scratch/err"
  status=$?
  rss=$(grep "Maximum resident set size" "$scratch/time" | grep -oE "[0-9]+$")
  wall=$(grep "Elapsed (wall clock)" "$scratch/time" | grep -oE "[0-9:.]+$")
  size=$(stat -c %s "$file")
  printf "| %s | %s | %s | %s | %.1f |\n" "$(basename "$file")" "$size" "$status" "$wall" "$(echo "$rss / 1024" | bc -l)"
  rm -rf "$scratch/frames"
done
