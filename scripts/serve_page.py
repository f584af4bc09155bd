#!/usr/bin/env python3
"""Serves evofield's page from a folder on 127.0.0.1, with the strict content security
policy the page is made for.

    scripts/serve_page.py FOLDER PORT

A port that is taken (or not allowed) is said in one line, with exit code 1.
"""
import functools
import http.server
import sys

POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self' blob: data:")


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".svg": "image/svg+xml"}

    def end_headers(self):
        self.send_header("Content-Security-Policy", POLICY)
        super().end_headers()


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = functools.partial(PageHandler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as error:
        print(f"web.sh: cannot serve on 127.0.0.1:{port}: {error.strerror}", file=sys.stderr)
        return 1
    print(f"web.sh: evofield is at http://127.0.0.1:{port}/ (Ctrl-C stops the server)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
