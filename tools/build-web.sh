#!/usr/bin/env bash
# Builds the page: the core compiled to WebAssembly with Debian's Emscripten,
# and the page's own files, into dist/web/ (index.html, its script and
# style, the worker, the module's script and .wasm, and fflate's browser
# build for the zip). ZUVAVO_JOBS is the number of parallel compile jobs
# (default: every core).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZUVAVO_WEB_BUILD_DIR:-$top/build-web}"
jobs="${ZUVAVO_JOBS:-$(nproc)}"
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "build-web.sh: ZUVAVO_JOBS is a number of jobs, not \"$jobs\"" >&2; exit 2; }
ZUVAVO_SETUP_WEB=1 bash "$top/tools/setup.sh"
# Debian's Emscripten finds its own node modules only through NODE_PATH when
# the machine's node is not Debian's.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

# zlib, libspng and libdeflate from the sources of the Debian packages that
# the Linux build links, fetched once with apt-get through a source list of
# its own (the machine's apt set-up is left as it is); Emscripten's own ports
# would be downloaded.
sources="$(bash "$top/tools/debian_sources.sh" "$build" \
  zlib:zlib1g-dev:zlib.h libspng:libspng-dev:spng/spng.c libdeflate:libdeflate-dev:libdeflate.h)"
{ read -r zlib; read -r spng; read -r deflate; } <<<"$sources"

# Emscripten's compiler without the compiler cache that CI hands the native
# builds: its outputs are its own.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
emcmake cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUVAVO_WERROR=ON -DZUVAVO_TESTS=OFF \
  -DZUVAVO_BENCH=OFF -DZUVAVO_READLINE=OFF -DZUVAVO_ZLIB_SOURCE="$zlib" -DZUVAVO_SPNG_SOURCE="$spng" \
  -DZUVAVO_LIBDEFLATE_SOURCE="$deflate" >/dev/null
cmake --build "$build" -j "$jobs" --target zuvavo_web

# fflate's browser build, from the page's own package lock.
(cd "$top/web" && { [ -f node_modules/fflate/umd/index.js ] || npm ci --no-audit --no-fund --loglevel=error; })
out="$top/dist/web"
rm -rf "$out" && mkdir -p "$out"
cp "$top/web/index.html" "$top/web/page.js" "$top/web/page.css" "$top/web/worker.js" "$out/"
cp "$build/src/web/zuvavo.js" "$build/src/web/zuvavo.wasm" "$out/"
cp "$top/web/node_modules/fflate/umd/index.js" "$out/fflate.js"
echo "dist/web/"
