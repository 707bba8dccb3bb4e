#!/usr/bin/python3
"""Prints "width height", then for every frame of a GIF as ImageMagick coalesces it, over
white as RGB rows from the top, the CRC-32 of its bytes, one per line."""
import subprocess
import sys
import zlib

size = subprocess.run(["identify", "-format", "%W %H\n", sys.argv[1]], check=True, capture_output=True, text=True)
w, h = map(int, size.stdout.split("\n")[0].split())
rgb = subprocess.run(["convert", sys.argv[1], "-coalesce", "-background", "white", "-alpha", "remove", "-alpha", "off",
                      "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
print(w, h)
frame = w * h * 3
for at in range(0, len(rgb), frame):
    print(zlib.crc32(rgb[at:at + frame]))
