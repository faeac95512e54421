#!/usr/bin/python3
"""Serves the browser build of Veldrix on 127.0.0.1.

    scripts/web_serve.py FOLDER [--port N]

Serves the files of FOLDER (build/web) with what the page needs: the
WebAssembly type for veldrix.wasm (so that the browser compiles it while it
downloads), the files compressed with gzip for a browser that takes it,
caching that asks the server again each time ("no-cache" with an ETag of
the file's content: a rebuilt program is picked up by a reload, an
unchanged one is not sent again), and cross-origin isolation, which gives
the page the browser's precise clock.
Port 0 takes a free port.  The first line written to standard output is the
page's address.
"""
import argparse
import functools
import gzip
import hashlib
import io
import http.server
import os
import sys
import threading

# Compressed copies by path, kept while the file stays as it was.
_packed = {}
_packed_lock = threading.Lock()
COMPRESSED = (".wasm", ".js", ".html", ".css", ".txt", ".vds", ".webmanifest", ".json")


def packed(path):
    """The file's bytes, their gzip and an ETag, kept while its size and time stay."""
    stat = os.stat(path)
    key = (stat.st_size, stat.st_mtime_ns)
    with _packed_lock:
        kept = _packed.get(path)
        if kept and kept[0] == key:
            return kept[1]
    with open(path, "rb") as f:
        raw = f.read()
    tag = '"%s"' % hashlib.sha256(raw).hexdigest()[:32]
    entry = (raw, gzip.compress(raw, 6, mtime=0), tag)
    with _packed_lock:
        _packed[path] = (key, entry)
    return entry


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
        ".css": "text/css",
        ".vds": "text/plain; charset=utf-8",
        ".txt": "text/plain; charset=utf-8",
        ".webmanifest": "application/manifest+json",
    }

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()
        raw, zipped, tag = packed(path)
        if self.headers.get("If-None-Match") == tag:
            self.send_response(304)
            self.send_header("ETag", tag)
            self.end_headers()
            return None
        accepts = self.headers.get("Accept-Encoding", "")
        use_gzip = path.endswith(COMPRESSED) and "gzip" in accepts
        body = zipped if use_gzip else raw
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(len(body)))
        self.send_header("ETag", tag)
        self.send_header("Vary", "Accept-Encoding")
        if use_gzip:
            self.send_header("Content-Encoding", "gzip")
        self.end_headers()
        return io.BytesIO(body)

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8020)
    options = parser.parse_args()
    handler = functools.partial(Handler, directory=options.folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler)
    print("http://127.0.0.1:%d/" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
