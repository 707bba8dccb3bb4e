#!/usr/bin/python3
"""Writes every frame of an image file as an independent reader composes it, over white,
as raw RGB rows from the top: <prefix>.<frame>.rgb. Prints: frames width height."""
import sys
from PIL import Image

im = Image.open(sys.argv[1])
frames = getattr(im, "n_frames", 1)
for i in range(frames):
    im.seek(i)
    rgba = im.convert("RGBA")
    page = Image.new("RGBA", im.size, (255, 255, 255, 255))
    page.alpha_composite(rgba)
    with open("%s.%d.rgb" % (sys.argv[2], i), "wb") as out:
        out.write(page.convert("RGB").tobytes())
print(frames, im.size[0], im.size[1])
