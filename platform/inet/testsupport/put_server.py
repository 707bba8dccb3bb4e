#!/usr/bin/python3
"""HTTP server on 127.0.0.1, a free port: prints the port, stores each PUT body under FOLDER
by its path (folders made) and appends "path notify authorization" to FOLDER/requests.log.
HEAD answers 200. With FAIL set in the environment every request gets 500."""
import os
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote

folder = sys.argv[1]
fail = os.environ.get("FAIL") == "1"


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def record(self):
        with open(os.path.join(folder, "requests.log"), "a") as f:
            f.write("%s %s %s %s\n" % (self.command, unquote(self.path),
                                       self.headers.get("X-Vx-Notify", "-"),
                                       self.headers.get("Authorization", "-").replace(" ", "_")))

    def do_HEAD(self):
        self.record()
        self.send_response(500 if fail else 200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_PUT(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self.record()
        if fail:
            self.send_response(500)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        path = os.path.normpath(unquote(self.path)).lstrip("/")
        target = os.path.join(folder, "files", path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(body)
        self.send_response(201)
        self.send_header("Content-Length", "0")
        self.end_headers()


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
