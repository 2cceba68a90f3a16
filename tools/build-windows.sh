#!/usr/bin/env bash
# Cross-builds the Windows program with MinGW-w64: dist/windows/ZazoveVur.exe,
# statically linked against the C and C++ runtimes (it needs only Windows'
# own DLLs), without debug information. With ZUVAVO_WINDOWS_TESTS=1 the unit
# tests and the probes are built too, for tools/test-windows.sh. ZUVAVO_JOBS
# is the number of parallel compile jobs (default: every core).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_WINDOWS_BUILD_DIR:-$top/build-windows}"
tests="${ZUVAVO_WINDOWS_TESTS:-0}"
jobs="${ZUVAVO_JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "build-windows.sh: ZUVAVO_JOBS is a number of jobs, not \"$jobs\"" >&2; exit 2; }
ZUVAVO_SETUP_WINDOWS=1 bash "$top/tools/setup.sh"

# libspng and libdeflate have no MinGW package: their sources are those of
# the Debian packages that the Linux build links.
sources="$(bash "$top/tools/debian_sources.sh" "$build" \
  libspng:libspng-dev:spng/spng.c libdeflate:libdeflate-dev:libdeflate.h)"
{ read -r spng; read -r deflate; } <<<"$sources"

testsOption=OFF
targets=(ZazoveVur)
if [ "$tests" = 1 ]; then testsOption=ON; targets+=(zuvavo_tests dialog_probe dialog_hook console_probe); fi
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/tools/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DZUVAVO_WERROR=ON -DZUVAVO_BENCH=OFF -DZUVAVO_TESTS="$testsOption" -DZUVAVO_SPNG_SOURCE="$spng" \
  -DZUVAVO_LIBDEFLATE_SOURCE="$deflate" >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
mkdir -p "$top/dist/windows"
cp "$build/ZazoveVur.exe" "$top/dist/windows/ZazoveVur.exe"
# Only system DLLs may be imported.
imports="$(x86_64-w64-mingw32-objdump -p "$build/ZazoveVur.exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort)"
for dll in $imports; do
  case "$dll" in
    kernel32.dll | user32.dll | comdlg32.dll | gdi32.dll | msvcrt.dll | advapi32.dll) ;;
    *) echo "build-windows.sh: ZazoveVur.exe needs $dll" >&2; exit 1 ;;
  esac
done
! x86_64-w64-mingw32-objdump -h "$build/ZazoveVur.exe" | grep -q ' \.debug_' ||
  { echo "build-windows.sh: ZazoveVur.exe carries debug information" >&2; exit 1; }
# The resources the program must carry: dialog 64, the icon group "PRO_ICON"
# of four icons, and the manifest that makes UTF-8 the code page, the
# program aware of each monitor's DPI, and the controls those of the Common
# Controls 6.
resources="$(x86_64-w64-mingw32-windres -i "$build/ZazoveVur.exe" -O rc)"
grep -q '^64 DIALOG' <<<"$resources" || { echo "build-windows.sh: ZazoveVur.exe lacks dialog 64" >&2; exit 1; }
grep -q '^"PRO_ICON" 14 ' <<<"$resources" || { echo "build-windows.sh: ZazoveVur.exe lacks the icon group PRO_ICON" >&2; exit 1; }
[[ "$(grep -A 2 '^"PRO_ICON" 14 ' <<<"$resources")" == *"Has 4 elements"* ]] ||
  { echo "build-windows.sh: the icon group PRO_ICON does not hold four icons" >&2; exit 1; }
# The manifest as the system reads it: a program whose manifest is not well
# formed does not start at all.
manifest="$(sed -n '/^1 24 /,/^END/s/^  "\(.*\)\\n"$/\1/p' <<<"$resources" | sed 's/""/"/g')"
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parseString(sys.stdin.read())' <<<"$manifest" ||
  { echo "build-windows.sh: ZazoveVur.exe's manifest is not well-formed XML" >&2; exit 1; }
grep -q '<activeCodePage [^>]*>UTF-8<' <<<"$manifest" || { echo "build-windows.sh: ZazoveVur.exe lacks its UTF-8 manifest" >&2; exit 1; }
grep -q '<dpiAwareness [^>]*>PerMonitorV2[,<]' <<<"$manifest" && grep -q '<dpiAware [^>]*>true/pm<' <<<"$manifest" ||
  { echo "build-windows.sh: ZazoveVur.exe's manifest does not make it aware of each monitor's DPI" >&2; exit 1; }
grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$manifest" ||
  { echo "build-windows.sh: ZazoveVur.exe's manifest does not ask for the Common Controls 6" >&2; exit 1; }
echo "dist/windows/ZazoveVur.exe"
