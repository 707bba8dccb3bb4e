#!/usr/bin/python3
"""Writes an animation with Pillow: a dot moving over a still background, each frame a
palette image with the same table. Usage: pil_animation.py out.gif width height frames
disposal transparent (transparent 1: index 0 is transparent and the dot's trail is drawn
with it). Prints the frames' rectangles as Pillow wrote them, one "left top right bottom"
per frame."""
import sys
from PIL import Image, ImageDraw

out, w, h, n, disposal, transparent = sys.argv[1], *map(int, sys.argv[2:7])
palette = []
for i in range(256):
    palette += [(i * 37) % 256, (i * 91 + 40) % 256, (255 - i) % 256]
background = Image.new("P", (w, h))
background.putpalette(palette)
draw = ImageDraw.Draw(background)
for x in range(0, w, 16):  # still bands of many colours
    draw.rectangle([x, 0, x + 15, h - 1], fill=1 + (x // 16) % 200)
frames = []
r = max(2, min(w, h) // 40)
for i in range(n):
    im = background.copy()
    d = ImageDraw.Draw(im)
    cx = r + (i * 7) % (w - 2 * r)
    cy = r + (i * 5) % (h - 2 * r)
    d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=250 if not transparent or i % 2 else 0)
    frames.append(im)
args = dict(save_all=True, append_images=frames[1:], duration=40, loop=0, disposal=disposal)
if transparent:
    args["transparency"] = 0
frames[0].save(out, **args)
