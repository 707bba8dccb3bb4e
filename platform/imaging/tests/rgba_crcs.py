#!/usr/bin/python3
"""rgba_crcs.py pillow|magick FILE: prints "width height" of the logical screen, then for every
frame as the reader composes it, cut to the logical screen, the CRC-32 of its RGBA rows from the
top, with every see-through pixel (alpha 0) written as 0 0 0 0."""
import struct
import subprocess
import sys
import zlib

reader, path = sys.argv[1], sys.argv[2]
with open(path, "rb") as f:
    w, h = struct.unpack("<HH", f.read(10)[6:10])


def normal(rgba):
    out = bytearray(rgba)
    for i in range(3, len(out), 4):
        if out[i] == 0:
            out[i - 3:i] = b"\0\0\0"
    return bytes(out)


frames = []
if reader == "pillow":
    from PIL import Image
    im = Image.open(path)
    w, h = (w or im.size[0]), (h or im.size[1])
    i = 0
    while True:
        try:
            im.seek(i)
        except EOFError:
            break
        frames.append(im.convert("RGBA").crop((0, 0, w, h)).tobytes())
        i += 1
else:
    raw = subprocess.run(["convert", path, "-coalesce", "-depth", "8", "rgba:-"], check=True,
                         capture_output=True).stdout
    size = subprocess.run(["identify", "-format", "%W %H\n", path], check=True, capture_output=True, text=True)
    pw, ph = map(int, size.stdout.split("\n")[0].split())
    for at in range(0, len(raw), pw * ph * 4):
        page = raw[at:at + pw * ph * 4]
        frames.append(b"".join(page[y * pw * 4:(y * pw + min(w, pw)) * 4] for y in range(min(h, ph))))
print(w, h)
for frame in frames:
    print(zlib.crc32(normal(frame)))
