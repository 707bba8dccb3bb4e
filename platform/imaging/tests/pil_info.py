#!/usr/bin/python3
"""Prints what an independent reader sees in an image file:
format mode palette-entries frames loop durations(ms, comma separated)."""
import sys
from PIL import Image

im = Image.open(sys.argv[1])
im.load()
pal = (im.getpalette() or []) if im.mode == "P" else []
frames = getattr(im, "n_frames", 1)
durations = []
for i in range(frames):
    im.seek(i)
    durations.append(str(im.info.get("duration", 0)))
im.seek(0)
loop = im.info.get("loop", -1)
print(im.format, im.mode, len(pal) // 3, frames, loop, ",".join(durations), im.size[0], im.size[1])
