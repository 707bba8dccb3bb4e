#!/usr/bin/python3
"""Prints the rectangle each frame of a GIF covers as an independent reader sees it,
one line per frame: left top right bottom."""
import sys
from PIL import Image

im = Image.open(sys.argv[1])
for i in range(getattr(im, "n_frames", 1)):
    im.seek(i)
    print(*im.dispose_extent)
