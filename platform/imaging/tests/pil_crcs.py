#!/usr/bin/python3
"""Prints "width height", then for every frame of an image file, composed by an independent
reader over white as RGB rows from the top, the CRC-32 of its bytes, one per line."""
import sys
import zlib
from PIL import Image

im = Image.open(sys.argv[1])
print(im.size[0], im.size[1])
white = None
i = 0
while True:
    try:
        im.seek(i)
    except EOFError:
        break
    if im.mode == "RGB":
        rgb = im
    else:
        rgba = im.convert("RGBA")
        if white is None:
            white = Image.new("RGBA", im.size, (255, 255, 255, 255))
        rgb = Image.alpha_composite(white, rgba).convert("RGB")
    print(zlib.crc32(rgb.tobytes()))
    i += 1
