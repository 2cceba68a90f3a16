#!/usr/bin/env bash
# Tests the Windows program under Wine, in an X server of its own:
#  - the unit tests, cross-built, run under wine; the POSIX-only tests are
#    left out by name (tests/windows-skips.txt), and exactly those;
#  - the dialogs end to end, driven with xdotool (tests/win32/dialogs_e2e.py),
#    with a screenshot of each in build-windows/screenshots/;
#  - the frames and transcript of those runs, of script runs and of
#    command-line runs, compared with the Linux build's for the same sheet
#    and distance;
#  - a run killed while it writes its frames, and the next run that cleans
#    up after it;
#  - the console: its code page during a run and after it, however the run
#    ends (tests/win32/console_probe.cpp);
#  - the patterns of the sheet arguments, and the help's example run in cmd.
# Everything it makes stays in the build folders (the Wine prefix too).
# ZUVAVO_JOBS is the number of parallel compile jobs (default: every core).
# Every call of wine is bounded in time and has no terminal for its input, so
# a program that waits for something that never comes fails the run instead
# of hanging it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_WINDOWS_BUILD_DIR:-$top/build-windows}"
linux="${ZUVAVO_BUILD_DIR:-$top/build-test}"
jobs="${ZUVAVO_JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "test-windows.sh: ZUVAVO_JOBS is a number of jobs, not \"$jobs\"" >&2; exit 2; }
ZUVAVO_WINDOWS_TESTS=1 ZUVAVO_WINDOWS_BUILD_DIR="$build" ZUVAVO_JOBS="$jobs" bash "$top/tools/build-windows.sh" >/dev/null

# The Linux build to compare with (tools/test.sh has usually made it).
[ -f "$linux/build.ninja" ] || cmake -S "$top" -B "$linux" -G Ninja -DZUVAVO_WERROR=ON >/dev/null
cmake --build "$linux" -j "$jobs" --target ZazoveVur zuvavo_tests make_bench_sheet >/dev/null

exe="$build/ZazoveVur.exe"
work="$build/wine-test"
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
xvfb=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
timeout 300 wineboot -i </dev/null >/dev/null 2>&1 || { echo "test-windows.sh: wineboot failed" >&2; exit 1; }
# Wine draws the windows' frames itself: captions in the screenshots, and
# the focus follows the active window without a window manager.
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
fail() { echo "test-windows.sh: $*" >&2; exit 1; }
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

echo "-- unit tests under wine"
timeout 600 wine "$build/tests/zuvavo_tests.exe" --gtest_brief=1 </dev/null | tr -d '\r' > "$work/unit.txt" ||
  { cat "$work/unit.txt"; fail "unit tests failed"; }
tail -n 1 "$work/unit.txt"
"$linux/tests/zuvavo_tests" --gtest_list_tests > "$work/linux-tests.txt"
timeout 120 wine "$build/tests/zuvavo_tests.exe" --gtest_list_tests </dev/null | tr -d '\r' > "$work/windows-tests.txt"
python3 "$top/tests/win32/check_skips.py" "$work/linux-tests.txt" "$work/windows-tests.txt" "$top/tests/windows-skips.txt"

# Runs the Linux program in script mode: linux_run FOLDER SHEET INPUT
linux_run() {
  mkdir -p "$1" && cp "$2" "$1/sheet.bmp"
  (cd "$1" && printf '%b' "$3" | "$linux/ZazoveVur" > transcript.txt) || echo "status $?" >> "$1/transcript.txt"
}

# The transcript is written in text mode, as a console program's printf
# writes it: every line ends in CR LF.
crlf_only() {
  ! sed 's/\r$//' "$1" | grep -q $'\r' || fail "$1: a CR inside a line"
  [ "$(grep -c $'\r$' "$1")" = "$(wc -l < "$1")" ] || fail "$1: a line end without CR"
}

# Same frames, byte for byte, and the same transcript once the Windows line
# ends and path are spelt as on Linux: same_cut WINDOWS LINUX
same_cut() {
  (cd "$1/Frames" 2>/dev/null && ls) > "$work/w.list" || true
  (cd "$2/Frames" 2>/dev/null && ls) > "$work/l.list" || true
  cmp -s "$work/w.list" "$work/l.list" || fail "$1: other frame files than on Linux"
  while read -r f; do cmp -s "$1/Frames/$f" "$2/Frames/$f" || fail "$1: frame $f differs from Linux"; done < "$work/l.list"
  crlf_only "$1/transcript.txt"
  tr -d '\r' < "$1/transcript.txt" | sed 's|^ Bitmap:  "[A-Z]:\\.*\\sheet\.bmp"$| Bitmap:  "sheet.bmp"|' > "$work/w.txt"
  diff -u "$2/transcript.txt" "$work/w.txt" >&2 || fail "$1: the transcript differs from Linux"
  echo "   $(basename "$1"): $(wc -l < "$work/l.list") frames and the transcript as on Linux"
}

echo "-- dialogs under wine, in Xvfb"
timeout 600 /usr/bin/python3 "$top/tests/win32/dialogs_e2e.py" "$exe" "$build/tests/dialog_probe.exe" \
  "$build/tests/console_probe.exe" "$top/samples/sheet.bmp" \
  "$work/dialogs" "$build/screenshots" > "$work/dialogs.log" || { cat "$work/dialogs.log"; fail "the dialogs"; }
tail -n 1 "$work/dialogs.log"
linux_run "$work/dialogs-linux" "$top/samples/sheet.bmp" 'sheet.bmp\n3\n'
same_cut "$work/dialogs" "$work/dialogs-linux"

echo "-- script mode under wine"
"$linux/bench/make_bench_sheet" S "$work/S.bmp" > /dev/null
for sheet in "$top/samples/sheet.bmp" "$work/S.bmp"; do
  for d in 1 3; do
    name="$(basename "$sheet" .bmp)-d$d"
    mkdir -p "$work/$name" && cp "$sheet" "$work/$name/sheet.bmp"
    (cd "$work/$name" && printf 'sheet.bmp\n%s\n' "$d" | timeout 120 wine "$exe" > transcript.txt) ||
      echo "status $?" >> "$work/$name/transcript.txt"
    linux_run "$work/$name-linux" "$sheet" "sheet.bmp\n$d\n"
    same_cut "$work/$name" "$work/$name-linux"
  done
done
echo "-- command line under wine"
# Runs a program with arguments in a folder holding the sheet:
# command_run FOLDER SHEET PROGRAM ARGUMENTS...
command_run() {
  local folder="$1" sheet="$2"
  shift 2
  mkdir -p "$folder" && cp "$sheet" "$folder/sheet.bmp"
  (cd "$folder" && timeout 120 "$@" </dev/null > transcript.txt) || echo "status $?" >> "$folder/transcript.txt"
}
for sheet in "$top/samples/sheet.bmp" "$work/S.bmp"; do
  for arguments in "-d 3 sheet.bmp" "--margin 2 --same-size --atlas atlas.json -o out sheet.bmp" \
    "--isolate --margin 1 -o out sheet.bmp"; do
    name="$(basename "$sheet" .bmp)-cli-$(echo "$arguments" | tr -c 'a-z0-9\n' '_')"
    # shellcheck disable=SC2086 # the arguments are split on purpose
    command_run "$work/$name" "$sheet" wine "$exe" $arguments
    # shellcheck disable=SC2086
    command_run "$work/$name-linux" "$sheet" "$linux/ZazoveVur" $arguments
    # Every file the runs wrote, byte for byte; the transcript after its line ends.
    diff -r -q -x transcript.txt "$work/$name" "$work/$name-linux" >&2 || fail "$name: other files than on Linux"
    crlf_only "$work/$name/transcript.txt"
    tr -d '\r' < "$work/$name/transcript.txt" | diff -u "$work/$name-linux/transcript.txt" - >&2 ||
      fail "$name: the transcript differs from Linux"
    echo "   $name: $(find "$work/$name-linux" -type f | wc -l) files and the transcript as on Linux"
  done
done
# Names beyond ASCII (the program's manifest makes the A functions take
# UTF-8), output paths spelt with the system's own separator, and a second
# run into the same folder that replaces every file.
name="utf8-names"
for side in windows linux; do
  folder="$work/$name-$side"
  mkdir -p "$folder" && cp "$top/samples/sheet.bmp" "$folder/späße ü.bmp"
  program=("$linux/ZazoveVur") separator=/
  [ "$side" = linux ] || program=(wine "$exe") separator='\'
  for run in 1 2; do
    (cd "$folder" && timeout 120 "${program[@]}" -d 3 -o "out${separator}Frames ö" --atlas "atlas${separator}ä.json" \
      "späße ü.bmp" </dev/null \
      > "transcript-$run.txt" 2> "errors-$run.txt") || echo "status $?" >> "$folder/transcript-$run.txt"
  done
done
diff -r -q -x 'transcript-*' -x 'errors-*' "$work/$name-windows" "$work/$name-linux" >&2 ||
  fail "$name: other files than on Linux"
for run in 1 2; do
  crlf_only "$work/$name-windows/transcript-$run.txt"
  tr -d '\r' < "$work/$name-windows/transcript-$run.txt" | tr '\\' / |
    diff -u "$work/$name-linux/transcript-$run.txt" - >&2 || fail "$name: the transcript of run $run differs from Linux"
  tr -d '\r' < "$work/$name-windows/errors-$run.txt" | tr '\\' / | diff -u "$work/$name-linux/errors-$run.txt" - >&2 ||
    fail "$name: what run $run told on standard error differs from Linux"
done
echo "   $name: $(find "$work/$name-linux/out" "$work/$name-linux/atlas" -type f | wc -l) files, twice, and the transcripts as on Linux"

echo "-- a killed run and the next one under wine"
# A run killed while it writes its frames leaves its private folder (and in
# it, maybe, a frame's temporary file); the next run into the folder removes
# it, and leaves the frames as the Linux build writes them.
killed="$work/killed" killedLinux="$work/killed-linux"
mkdir -p "$killed" "$killedLinux"
cp "$work/S.bmp" "$killed/sheet.bmp" && cp "$work/S.bmp" "$killedLinux/sheet.bmp"
gridRun=(--grid 16x16 --keep-empty -q -o frames sheet.bmp)
(cd "$killed" && exec wine "$exe" "${gridRun[@]}" </dev/null >/dev/null 2>&1) &
victim=$!
for _ in $(seq 600); do
  [ "$(find "$killed/frames" -maxdepth 1 -name '*.bmp' 2>/dev/null | wc -l)" -ge 200 ] && break
  sleep 0.05
done
kill -KILL "$victim" 2>/dev/null || true
wait "$victim" 2>/dev/null || true
for _ in $(seq 100); do pgrep -f "$exe" >/dev/null || break; sleep 0.1; done
left="$(cd "$killed/frames" && find . -maxdepth 1 -type d -name '.ZazoveVur.tmp-*' | wc -l)"
[ "$left" = 1 ] || fail "killed run: $left private folders left, not 1 (was it killed mid-run?)"
[ "$(find "$killed/frames" -maxdepth 1 -name '*.bmp' | wc -l)" -lt 4096 ] || fail "killed run: it ended before the kill"
(cd "$killed" && timeout 120 wine "$exe" "${gridRun[@]}" </dev/null >/dev/null) || fail "killed run: the next run failed"
(cd "$killedLinux" && "$linux/ZazoveVur" "${gridRun[@]}" </dev/null >/dev/null)
diff -r -q "$killed" "$killedLinux" >&2 || fail "killed run: the next run left other files than Linux writes"
echo "   a run killed mid-write left its private folder; the next one removed it and wrote the 4096 frames as on Linux"

echo "-- the console under wine"
# A console as cmd gives one (in code page 437), shared by console_probe and
# the run: standard input a terminal makes Wine open it.
on_console() {
  timeout 120 python3 -c 'import pty, subprocess, sys
_, terminal = pty.openpty()
sys.exit(subprocess.run(sys.argv[1:], stdin=terminal).returncode)' "$@"
}
probe="$build/tests/console_probe.exe"
sheetName="hérø ß Ωμέγα Кот 精灵.bmp"
# Each run: its folder, what console_probe must print, the probe's command.
# The transcript of a cut, names in three scripts beside Latin, must be the
# Linux build's; the code page is the console's own again after the run,
# whether it returns, fails or is interrupted.
consoleRuns=(
  "script|before 437,during 65001,after 437,status 0|run|Spritë sheets\\$sheetName\n3\n|$exe"
  "cli|before 437,after 437,status 0|run||$exe|-d|3|-o|out|Spritë sheets\\$sheetName"
  "usage|before 437,after 437,status 2|run||$exe|--margin|x|a.bmp"
  "refused|before 437,after 437,status 1|run||$exe|notes ü.txt"
  "interrupted|before 437,during 65001,after 437,status *|interrupt|$exe"
)
for entry in "${consoleRuns[@]}"; do
  IFS='|' read -r -a fields <<<"$entry"
  folder="$work/console-${fields[0]}"
  mkdir -p "$folder/Spritë sheets" && cp "$top/samples/sheet.bmp" "$folder/Spritë sheets/$sheetName"
  echo "not a sheet" > "$folder/notes ü.txt"
  (cd "$folder" && on_console wine "$probe" "${fields[@]:2}") | tr -d '\r' > "$folder/probe.txt" ||
    fail "console ${fields[0]}: console_probe failed: $(cat "$folder/probe.txt")"
  tr ',' '\n' <<<"${fields[1]}" > "$work/wanted.txt"
  while read -r line; do
    # shellcheck disable=SC2053 # the wanted line is a pattern
    [[ "$(grep -m1 "^${line%% *} " "$folder/probe.txt")" == $line ]] ||
      fail "console ${fields[0]}: \"$line\" wanted, console_probe printed: $(cat "$folder/probe.txt")"
  done < "$work/wanted.txt"
  ! grep -q FAULT "$folder/probe.txt" || fail "console ${fields[0]}: $(grep FAULT "$folder/probe.txt")"
done
for run in script cli; do
  folder="$work/console-$run" linuxFolder="$work/console-$run-linux"
  mkdir -p "$linuxFolder/Spritë sheets" && cp "$top/samples/sheet.bmp" "$linuxFolder/Spritë sheets/$sheetName"
  if [ "$run" = script ]; then
    (cd "$linuxFolder" && printf 'Spritë sheets/%s\n3\n' "$sheetName" | "$linux/ZazoveVur" > transcript.txt 2> errors.txt) || true
  else
    (cd "$linuxFolder" && "$linux/ZazoveVur" -d 3 -o out "Spritë sheets/$sheetName" </dev/null > transcript.txt 2> errors.txt) || true
  fi
  diff -r -q -x transcript.txt -x errors.txt -x probe.txt -x 'notes ü.txt' "$folder" "$linuxFolder" >&2 ||
    fail "console $run: other files than on Linux"
  crlf_only "$folder/transcript.txt"
  tr -d '\r' < "$folder/transcript.txt" | tr '\\' / | diff -u "$linuxFolder/transcript.txt" - >&2 ||
    fail "console $run: the transcript differs from Linux"
done
echo "   ${#consoleRuns[@]} runs give the console back its code page; the transcripts of names in four scripts as on Linux"

echo "-- patterns in the sheet arguments"
# cmd passes a pattern on as it stands: the program expands it, into the
# files it matches in the order of their names without regard to case.
for side in windows linux; do
  folder="$work/patterns-$side"
  mkdir -p "$folder/sheets/sub.bmp"
  cp "$top/samples/sheet.bmp" "$folder/sheets/Walk.bmp"
  cp "$work/S.bmp" "$folder/sheets/jump.bmp"
  cp "$top/samples/sheet.bmp" "$folder/sheets/idle ü.bmp"
  echo "not a sheet" > "$folder/sheets/notes.txt"
done
(cd "$work/patterns-windows" && timeout 120 wine "$exe" -d 3 -o frames 'sheets\*.bmp' </dev/null > transcript.txt) ||
  fail "patterns: the run with sheets\\*.bmp failed"
(cd "$work/patterns-linux" && "$linux/ZazoveVur" -d 3 -o frames "sheets/idle ü.bmp" sheets/jump.bmp sheets/Walk.bmp \
  </dev/null > transcript.txt)
diff -r -q -x transcript.txt "$work/patterns-windows" "$work/patterns-linux" >&2 || fail "patterns: other files than on Linux"
tr -d '\r' < "$work/patterns-windows/transcript.txt" | tr '\\' / | diff -u "$work/patterns-linux/transcript.txt" - >&2 ||
  fail "patterns: the transcript of sheets\\*.bmp differs from Linux"
status=0
(cd "$work/patterns-windows" && timeout 120 wine "$exe" -q -d 3 -o frames 'sheets\*.gif' </dev/null > none.txt 2> none-errors.txt) ||
  status=$?
[ "$status" = 2 ] || fail "patterns: a pattern that matches nothing ended with status $status, not 2"
printf '%s\n' 'ZazoveVur: no file matches the pattern "sheets\*.gif"' 'Usage: ZazoveVur [OPTIONS] SHEET...' \
  "Try 'ZazoveVur --help' for more." | diff -u - <(tr -d '\r' < "$work/patterns-windows/none-errors.txt") >&2 ||
  fail "patterns: the error of a pattern that matches nothing"
echo "   sheets\\*.bmp: $(find "$work/patterns-linux/frames" -type f | wc -l) frames of three sheets as on Linux; no match is a usage error"

echo "-- the help's example in cmd"
# The example as the help prints it, run in cmd (from a batch file) and, in
# its POSIX form, in sh on Linux: the same files, none named with a quote.
for side in windows linux; do
  mkdir -p "$work/example-$side"
  cp "$top/samples/sheet.bmp" "$work/example-$side/walk.bmp"
  cp "$work/S.bmp" "$work/example-$side/run.bmp"
done
example="$(timeout 60 wine "$exe" --help </dev/null | tr -d '\r' | sed -n '/^Examples:$/{n;s/^  //p}')"
linuxExample="$("$linux/ZazoveVur" --help | sed -n '/^Examples:$/{n;s/^  //p}')"
[ "$(tr '"' "'" <<<"$example")" = "$linuxExample" ] ||
  fail "the help's example on Windows ($example) is not the Linux one ($linuxExample) in double quotes"
cp "$exe" "$work/example-windows/ZazoveVur.exe"
printf '@%s\r\n' "$example" > "$work/example-windows/example.cmd"
(cd "$work/example-windows" && timeout 120 wine cmd /c example.cmd </dev/null > transcript.txt) ||
  fail "the help's example failed in cmd"
rm "$work/example-windows/ZazoveVur.exe" "$work/example-windows/example.cmd"
(cd "$work/example-linux" && PATH="$linux:$PATH" sh -c "$linuxExample" </dev/null > transcript.txt)
[ -f "$work/example-windows/walk.json" ] && [ -f "$work/example-windows/run.json" ] ||
  fail "the help's example in cmd wrote $(cd "$work/example-windows" && ls | tr '\n' ' ')"
diff -r -q -x transcript.txt "$work/example-windows" "$work/example-linux" >&2 || fail "the help's example: other files than on Linux"
echo "   $example: walk.json and run.json as on Linux"
echo "test-windows.sh: all passed; screenshots in $build/screenshots"
