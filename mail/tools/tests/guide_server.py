#!/usr/bin/python3
"""Serves the fixture guide page on 127.0.0.1 at a free port and prints the port.

/slow answers after a pause; every request path is appended to the log file named on the
command line.
"""
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PAGE = (b"<html><body><h1>Nuisance mail guide</h1>"
        b"<p><a href='/next.html'>next</a> <a href='file:///etc/hostname'>local</a></p></body></html>")


class Handler(BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[1], "a") as log:
            log.write(self.path + "\n")
        if self.path.startswith("/slow"):
            time.sleep(1.5)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        try:
            self.wfile.write(PAGE)
        except OSError:
            pass

    def log_message(self, *args):
        pass


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
