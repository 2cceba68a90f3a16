#!/usr/bin/env bash
# Sets up, builds and starts Zuvavo Raw in samples/, beside the sample sheet
# sheet.bmp. Its frames go to samples/Frames.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/tools/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" --target ZazoveVur >/dev/null
cd "$top/samples"
exec "$top/build/ZazoveVur"
