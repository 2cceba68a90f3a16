#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Zuvavo Raw
# (strace: the test of --sync watches the calls that make files durable;
# libstb-dev: stb_rect_pack, which places the frames of a packed sheet).
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev libreadline-dev tmux python3
  libspng-dev libdeflate-dev pkg-config libpng-dev zlib1g-dev python3-pil python3-numpy nlohmann-json3-dev libstb-dev imagemagick strace)
# With ZUVAVO_SETUP_FUZZ=1, also what CI needs: the fuzzers, valgrind,
# clang-tidy, and ccache, which its build folders share.
if [ "${ZUVAVO_SETUP_FUZZ:-0}" = 1 ]; then packages+=(clang libclang-rt-14-dev valgrind clang-tidy ccache); fi
# CI also loads the atlas through a web framework from the npm registry
# (tests/framework/run.sh); a node that is there already is used as it is.
if [ "${ZUVAVO_SETUP_FUZZ:-0}" = 1 ] && ! command -v npm >/dev/null; then packages+=(nodejs npm); fi
lean=()
# CI loads the Godot 3 atlas with Godot itself (tests/framework/check_engines.py).
if [ "${ZUVAVO_SETUP_FUZZ:-0}" = 1 ]; then lean+=(godot3-server); fi
# With ZUVAVO_SETUP_WINDOWS=1, the Windows program: its cross compiler and
# zlib, and Wine, an X server and xdotool for its tests; without what Wine
# merely recommends.
if [ "${ZUVAVO_SETUP_WINDOWS:-0}" = 1 ]; then
  lean+=(g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 xvfb xdotool)
fi
# With ZUVAVO_SETUP_WEB=1, the page's build (Emscripten) and its tests in a
# headless browser (Chromium).
if [ "${ZUVAVO_SETUP_WEB:-0}" = 1 ]; then lean+=(emscripten chromium); fi
# With ZUVAVO_SETUP_BENCH=1, the OpenCV script that the benchmark runs beside
# the cut of PNG sheets (bench/opencv_cut.py); not needed by CI.
if [ "${ZUVAVO_SETUP_BENCH:-0}" = 1 ]; then lean+=(python3-opencv); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
missingLean=()
for p in "${lean[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missingLean+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missingLean[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]} ${missingLean[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
[ ${#missing[@]} -eq 0 ] || $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
[ ${#missingLean[@]} -eq 0 ] || $sudo apt-get install -y -qq --no-install-recommends "${missingLean[@]}" >/dev/null
