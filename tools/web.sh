#!/usr/bin/env bash
# Builds the page (tools/build-web.sh) and serves it on 127.0.0.1: open the
# address it prints in a browser. The sheet never leaves the machine: the
# cut runs in the page. ZUVAVO_WEB_PORT picks the port (default 8000).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/tools/build-web.sh" >/dev/null
exec python3 "$top/tools/web_server.py" --port "${ZUVAVO_WEB_PORT:-8000}" --folder "$top/dist/web"
