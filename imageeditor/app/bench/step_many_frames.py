#!/usr/bin/python3
"""Steps VxScreen through every frame of a GIF of FRAMES 1 x 1 frames (200 x 200 screen, frame f
sets pixel f % 200, f // 200 to black, so the frame shown is the black run's length) to the end
with Ctrl+F and back with Ctrl+D, as a user holding the keys does, under an X display with a
window manager and a fresh HOME. Prints the program's CPU seconds a step either way and whether
it is still running after each phase, and takes a screenshot after each into OUT.

Usage: step_many_frames.py VxScreen DISPLAY OUT [FRAMES=40000]"""
import os
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gif_open_rss import close_program, cpu_seconds, open_in_program, settle, xdo  # noqa: E402

program, display, out = sys.argv[1], sys.argv[2], sys.argv[3]
frames = int(sys.argv[4]) if len(sys.argv) > 4 else 40000
size = 200

# Header, screen with a two-entry global table (white, black), then per frame an image
# descriptor of 1 x 1 and its LZW data (minimum code size 2: clear, index 1, end), trailer.
gif = bytearray(b"GIF89a") + struct.pack("<HHBBB", size, size, 0x80, 0, 0) + bytes([255, 255, 255, 0, 0, 0])
for f in range(frames):
    gif += b"," + struct.pack("<HHHHB", f % size, (f // size) % size, 1, 1, 0) + b"\x02\x02\x4C\x01\x00"
gif += b";"
os.makedirs(out, exist_ok=True)
path = os.path.join(out, "frames_%d.gif" % frames)
with open(path, "wb") as f:
    f.write(gif)
print("file: %d bytes, %d frames" % (len(gif), frames))

home = tempfile.mkdtemp(prefix="vxsteps-")
proc = None
try:
    proc, wid = open_in_program(program, display, path, home)

    def shot(name):
        subprocess.run(["import", "-display", display, "-window", "root", os.path.join(out, name)], check=False)

    shot("opened.png")
    for key, name in (("ctrl+f", "at_the_end.png"), ("ctrl+d", "back_at_the_first.png")):
        before, t0 = cpu_seconds(proc.pid), time.time()
        xdo(display, "key", "--repeat", str(frames - 1), "--delay", "1", key)
        used = settle(proc) - before
        alive = proc.poll() is None
        print("%s x %d: %.2f ms CPU a step, %.0f s wall, running: %s" % (key, frames - 1, 1000 * used / (frames - 1),
                                                                          time.time() - t0, alive))
        if not alive:
            sys.exit(1)
        shot(name)
finally:
    close_program(proc, home)
