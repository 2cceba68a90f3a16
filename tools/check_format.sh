#!/usr/bin/env bash
# Fails when a C++ file of src/, tests/, bench/ or fuzz/ is not laid out as
# .clang-format says; `clang-format -i FILE` lays it out.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
if ! git ls-files -z 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' |
  xargs -0 clang-format --dry-run -Werror; then
  echo "check_format.sh: the files above are not formatted (clang-format -i FILE)" >&2
  exit 1
fi
echo "== clang-format: every file is formatted"
