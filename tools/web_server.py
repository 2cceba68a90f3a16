#!/usr/bin/env python3
"""Serves a folder (dist/web/ by default) on 127.0.0.1 with the page's
Content-Security-Policy on every answer, so that the page and its worker may
load only the server's own files: no request of theirs leaves the machine.

  python3 tools/web_server.py [--port N] [--folder DIR]

With --port 0 the system picks a free port; the first line printed is the
page's address either way.
"""
import argparse
import functools
import http.server
import pathlib
import sys

# WebAssembly compiled from the server's own .wasm file needs
# 'wasm-unsafe-eval'; nothing else is let in from anywhere.
POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' blob: data:; object-src 'none'; base-uri 'none'; form-action 'none'"


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Content-Security-Policy", POLICY)
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def log_message(self, format, *args):  # the tests read the first line alone
        pass


def main():
    top = pathlib.Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description="Serves the page on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--folder", default=str(top / "dist" / "web"))
    args = parser.parse_args()
    folder = pathlib.Path(args.folder)
    if not (folder / "index.html").is_file():
        print(f"web_server.py: {folder} holds no index.html: build the page first (bash tools/build-web.sh)",
              file=sys.stderr)
        return 1
    handler = functools.partial(Handler, directory=str(folder))
    with http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler) as server:
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
