#!/usr/bin/env bash
# The page's tests in Debian's Chromium, headless: builds the page
# (tools/build-web.sh), installs playwright-core from the npm registry at the
# version web/package-lock.json pins (no browser download: the system's
# Chromium is driven), and runs tests/web/page_test.mjs with node's test
# runner against the program's command line.
#
#   run.sh [ZAZOVEVUR]       (default: build-test/ZazoveVur)
#   ZUVAVO_SCREENSHOT        where the page's screenshot goes (default: none)
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
program="$(realpath "${1:-$top/build-test/ZazoveVur}")"
[ -x "$program" ] || { echo "web tests: $program is not built (bash tools/test.sh builds it)" >&2; exit 1; }
bash "$top/tools/build-web.sh" >/dev/null
(cd "$top/web" && { [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --loglevel=error >/dev/null; })
ZAZOVEVUR="$program" node --test "$top/tests/web/page_test.mjs"
