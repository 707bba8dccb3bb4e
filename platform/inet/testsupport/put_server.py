#!/usr/bin/python3
"""HTTP server on 127.0.0.1, a free port: prints the port, stores each PUT body under FOLDER
by its path (folders made) and appends "path notify authorization" to FOLDER/requests.log.
HEAD answers 200; DELETE removes the stored folder or file. With FAIL=1 in the environment
every request gets 500; with AUTH=account:password requests without those Basic credentials
get 401; with CERT and KEY (PEM files) the server speaks TLS."""
import base64
import os
import shutil
import ssl
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote

folder = sys.argv[1]
fail = os.environ.get("FAIL") == "1"
auth = os.environ.get("AUTH")
expected = "Basic " + base64.b64encode(auth.encode()).decode() if auth else None


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def record(self):
        with open(os.path.join(folder, "requests.log"), "a") as f:
            f.write("%s %s %s %s\n" % (self.command, unquote(self.path),
                                       self.headers.get("X-Vx-Notify", "-"),
                                       self.headers.get("Authorization", "-").replace(" ", "_")))

    def refuse(self):
        """Answers 500 (FAIL) or 401 (wrong credentials); True when refused."""
        if fail:
            code = 500
        elif expected and self.headers.get("Authorization") != expected:
            code = 401
        else:
            return False
        self.send_response(code)
        if code == 401:
            self.send_header("WWW-Authenticate", 'Basic realm="upload"')
        self.send_header("Content-Length", "0")
        self.end_headers()
        return True

    def target(self):
        path = os.path.normpath(unquote(self.path)).lstrip("/")
        if path.startswith(".."):
            path = "_"
        return os.path.join(folder, "files", path)

    def do_HEAD(self):
        self.record()
        if self.refuse():
            return
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_PUT(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self.record()
        if self.refuse():
            return
        target = self.target()
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(body)
        self.send_response(201)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_DELETE(self):
        self.record()
        if self.refuse():
            return
        target = self.target()
        if os.path.isdir(target):
            shutil.rmtree(target)
        elif os.path.exists(target):
            os.remove(target)
        self.send_response(204)
        self.end_headers()


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
if os.environ.get("CERT"):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.environ["CERT"], os.environ["KEY"])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
