#!/usr/bin/env bash
# Loads ZazoveVur's atlas files through engines' own parsers: pixi.js's
# spritesheet parser (check_pixi_atlas.py), then every format through its
# engine (check_engines.py: PixiJS, Phaser, Spine, Godot 3's godot3-server
# and a checker of Godot 4's grammar), and a packed sheet's atlases through
# pixi.js's loader and Phaser's multi-atlas (check_packs.py). The npm
# packages come from the npm registry at the versions package-lock.json
# pins, installed into a folder of the build (npm's cache serves a second
# run). Where the registry cannot be reached, the check says so and is left
# out, unless ZUVAVO_FRAMEWORK_REQUIRED=1.
#
#   run.sh [ZAZOVEVUR]    (default: build-test/ZazoveVur)
#   ZUVAVO_FRAMEWORK_DIR  where pixi.js is installed (default build-framework)
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
program="$(realpath "${1:-$top/build-test/ZazoveVur}")"
dir="${ZUVAVO_FRAMEWORK_DIR:-$top/build-framework}"
mkdir -p "$dir"
cp "$top/tests/framework/package.json" "$top/tests/framework/package-lock.json" "$dir/"
if ! command -v npm >/dev/null || ! (cd "$dir" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error >/dev/null); then
  echo "engine atlases: the engines could not be installed from the npm registry; the check was not run" >&2
  [ "${ZUVAVO_FRAMEWORK_REQUIRED:-0}" = 1 ] && exit 1
  exit 0
fi
/usr/bin/python3 "$top/tests/framework/check_pixi_atlas.py" "$program" "$dir"
/usr/bin/python3 "$top/tests/framework/check_packs.py" "$program" "$dir"
/usr/bin/python3 "$top/tests/framework/check_engines.py" "$program" "$dir"
