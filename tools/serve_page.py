#!/usr/bin/env python3
"""serve_page.py [--port N] [--bind ADDRESS] DIRECTORY: serves the page's folder.

Like `python3 -m http.server`, with what the page needs of a server: the
module as application/wasm (so that the browser compiles it while it
downloads) and every file gzip-compressed for a browser that accepts it
(the module is a third of its size then). Files are compressed once, when
first asked for, and served again from memory while they stay unchanged.
Only files inside DIRECTORY are served; it binds to 127.0.0.1 unless told.
"""
import argparse
import functools
import gzip
import http.server
import os

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".mjs": "text/javascript",
         ".css": "text/css", ".html": "text/html; charset=utf-8", ".png": "image/png"}


class PageHandler(http.server.SimpleHTTPRequestHandler):
    compressed = {}  # path -> (modification time, size, gzip bytes)

    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1].lower()) or super().guess_type(path)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        accepts_gzip = "gzip" in self.headers.get("Accept-Encoding", "")
        if not accepts_gzip or not os.path.isfile(path):
            return super().send_head()
        stat = os.stat(path)
        cached = self.compressed.get(path)
        if not cached or cached[0] != stat.st_mtime_ns or cached[1] != stat.st_size:
            with open(path, "rb") as source:
                cached = (stat.st_mtime_ns, stat.st_size, gzip.compress(source.read(), 6))
            self.compressed[path] = cached
        body = cached[2]
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        # The size the page counts its download against (it reads decoded bytes).
        self.send_header("X-Decoded-Length", str(stat.st_size))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return _Body(body)

    def log_message(self, format, *args):  # quiet: the tests and the user read the page, not the log
        pass


class _Body:
    """The compressed file as send_head's caller reads it (copyfile, close)."""

    def __init__(self, data):
        self.data = data

    def read(self, size=-1):
        data, self.data = (self.data, b"") if size < 0 else (self.data[:size], self.data[size:])
        return data

    def close(self):
        pass


def main():
    parser = argparse.ArgumentParser(description="Serves the page's folder, compressed.")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("directory")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.directory, "index.html")):
        parser.error(f"{args.directory} holds no index.html: build the page first (tools/build_page.sh)")
    handler = functools.partial(PageHandler, directory=args.directory)
    with http.server.ThreadingHTTPServer((args.bind, args.port), handler) as server:
        print(f"the page: http://{args.bind}:{server.server_address[1]}/", flush=True)
        server.serve_forever()


if __name__ == "__main__":
    main()
