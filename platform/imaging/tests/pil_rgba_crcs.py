#!/usr/bin/python3
"""For each image file named, prints "name width height crc" with the CRC-32 of its first frame
as RGBA rows from the top, composed by Pillow over opaque white (a picture without alpha is
its own RGBA), or "name refused" when Pillow cannot read it whole. A name given with ":size" is read whole
but only its size is printed (crc 0). 16-bit grey is scaled to 8
bits (Pillow's own conversion clips it). A 16-bit BMP is read by ImageMagick instead: Pillow
widens its 5- and 6-bit channels by a truncating division, ImageMagick by repeating their bits."""
import os
import struct
import subprocess
import sys
import zlib
from PIL import Image


def bmp16(path):
    with open(path, "rb") as f:
        head = f.read(30)
    return head[:2] == b"BM" and len(head) == 30 and struct.unpack_from("<H", head, 28)[0] == 16


for arg in sys.argv[2:]:
    name, _, only = arg.partition(":")
    path = os.path.join(sys.argv[1], name)
    try:
        im = Image.open(path)
        im.load()
        if only:
            print(name, im.size[0], im.size[1], 0)
            continue
        if bmp16(path):
            raw = subprocess.run(["convert", path, "-depth", "8", "RGBA:-"], check=True, capture_output=True).stdout
            print(name, im.size[0], im.size[1], zlib.crc32(raw))
            continue
        if im.mode in ("I", "I;16"):
            im = im.point(lambda i: i * (1 / 257)).convert("L")
        rgba = im.convert("RGBA")
        if rgba.getextrema()[3][0] < 255:
            rgba = Image.alpha_composite(Image.new("RGBA", im.size, (255, 255, 255, 255)), rgba)
        print(name, im.size[0], im.size[1], zlib.crc32(rgba.tobytes()))
    except Exception:
        print(name, "refused")
    sys.stdout.flush()
