#!/usr/bin/python3
"""A proxy on 127.0.0.1 that passes each connection on to 127.0.0.1:PORT at a steady slow rate:
prints its port and serves until ended.

usage: slow_proxy.py PORT RATE [BUFFER]

Both directions move at RATE bytes a second (in pieces of a tenth of a second, one byte at
least). The side facing the client takes bytes only as fast as it passes them on, through the
smallest receive buffer, so the client's kernel sees its bytes taken at the rate as over a slow
uplink: in steps of about 1,000 bytes (2.8 s apart at 400 B/s, 0.5 s at 2,000 B/s).

With BUFFER, the hop buffers: it takes the client's bytes at once while fewer than BUFFER wait
in it, and passes them on at RATE, so the client sees its last BUFFER bytes taken long before
the server has them."""
import socket
import sys
import collections
import threading
import time

target = int(sys.argv[1])
rate = float(sys.argv[2])
piece = max(1, int(rate / 10))
buffer = int(sys.argv[3]) if len(sys.argv) > 3 else 0


def buffered(src, dst):
    queue = collections.deque()
    held = [0, False]  # bytes waiting, client done
    cond = threading.Condition()

    def take():
        try:
            while True:
                with cond:
                    while held[0] >= buffer:
                        cond.wait()
                data = src.recv(65536)
                if not data:
                    break
                with cond:
                    queue.append(data)
                    held[0] += len(data)
                    cond.notify_all()
        except OSError:
            pass
        with cond:
            held[1] = True
            cond.notify_all()

    threading.Thread(target=take, daemon=True).start()
    start = time.monotonic()
    moved = 0
    try:
        while True:
            with cond:
                while not queue and not held[1]:
                    cond.wait()
                if not queue:
                    break
                data = queue.popleft()
                part, rest = data[:piece], data[piece:]
                if rest:
                    queue.appendleft(rest)
                held[0] -= len(part)
                cond.notify_all()
            dst.sendall(part)
            moved += len(part)
            time.sleep(max(0.0, start + moved / rate - time.monotonic()))
    except OSError:
        pass
    try:
        dst.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def pump(src, dst):
    start = time.monotonic()
    moved = 0
    try:
        while data := src.recv(piece):
            dst.sendall(data)
            moved += len(data)
            time.sleep(max(0.0, start + moved / rate - time.monotonic()))
    except OSError:
        pass
    try:
        dst.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def serve(client):
    try:
        server = socket.create_connection(("127.0.0.1", target))
    except OSError:
        client.close()
        return
    ways = [threading.Thread(target=buffered if buffer else pump, args=(client, server), daemon=True),
            threading.Thread(target=pump, args=(server, client), daemon=True)]
    for w in ways:
        w.start()
    for w in ways:
        w.join()
    client.close()
    server.close()


listener = socket.socket()
# Taken by every accepted socket.
listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024)
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
while True:
    conn, _ = listener.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
