#!/usr/bin/python3
"""edge_animations.py OUT: writes animations at the edges of what the writer keeps into the
folder OUT and prints "name middle-frame-edited" per file, one a line.
ImageMagick: sprites at -page offsets on a 40x30 screen, one past its corner and one wholly
beyond it (also the first), with -dispose None, Background and Previous, and frames of more colours than a table holds
through -layers OptimizeTransparency. Pillow: RGBA frames of 255 colours
and see-through pixels (each frame its own table of 256 entries) going back to the
background or to the frame before."""
import os
import subprocess
import sys

from PIL import Image, ImageDraw

out = sys.argv[1]
W, H = 40, 30
rows = []


def gradient(i, see_through):
    im = Image.new("RGBA", (W, H))
    px = im.load()
    for y in range(H):
        for x in range(W):
            a = 0 if see_through and (x + y + i) % 7 == 0 else 255
            px[x, y] = ((x * 6 + i * 20) % 256, (y * 8 + i * 11) % 256, (x * y + i * 5) % 256, a)
    return im


back = os.path.join(out, "back.png")
gradient(0, False).save(back)
sprites = []
for i, (w, h, c) in enumerate([(12, 9, (250, 0, 0, 255)), (8, 14, (0, 250, 0, 255)), (16, 6, (0, 0, 250, 255))]):
    im = Image.new("RGBA", (w, h), c)
    ImageDraw.Draw(im).rectangle([2, 2, w - 3, h - 3], fill=(0, 0, 0, 0))
    sprites.append(os.path.join(out, "sprite%d.png" % i))
    im.save(sprites[-1])
for dispose in ("None", "Background", "Previous"):
    # ImageMagick cannot coalesce its own files with an image beyond the right edge only.
    for beyond in ((50, 40), (5, 31), (45, 35)):
        name = "magick_beyond_%d_%d_%s" % (beyond[0], beyond[1], dispose.lower())
        args = ["convert", "-delay", "5", "-dispose", dispose, "-page", "%dx%d+0+0" % (W, H), back]
        for i, (x, y) in enumerate([(34, 25), beyond, (0, 26), (10, 10)]):
            args += ["-page", "+%d+%d" % (x, y), sprites[i % 3]]
        subprocess.run(args + [os.path.join(out, name + ".gif")], check=True, capture_output=True)
        rows.append((name, 0))
    # The first image wholly beyond the screen (see-through: the screen shows nothing before it).
    name = "magick_first_beyond_%s" % dispose.lower()
    args = ["convert", "-delay", "5", "-dispose", dispose, "-page", "%dx%d+50+40" % (W, H), sprites[0]]
    for i, (x, y) in enumerate([(4, 4), (20, 10), (0, 0)]):
        args += ["-page", "+%d+%d" % (x, y), sprites[(i + 1) % 3]]
    subprocess.run(args + [os.path.join(out, name + ".gif")], check=True, capture_output=True)
    rows.append((name, 0))
# Opaque frames of up to 361 colours on the screen, each image of at most 256.
steps = []
for i in range(7):
    steps.append(os.path.join(out, "step%d.png" % i))
    gradient(i, i % 2 == 1).save(steps[-1])
subprocess.run(["convert", "-delay", "5"] + steps + ["-layers", "OptimizeTransparency",
                                                     os.path.join(out, "magick_optimize_transparency.gif")],
               check=True, capture_output=True)
rows.append(("magick_optimize_transparency", 1))
frames = [gradient(i, True) for i in range(5)]
for disposal in (2, 3):
    name = "pillow_see_through_255_d%d" % disposal
    frames[0].save(os.path.join(out, name + ".gif"), save_all=True, append_images=frames[1:], duration=50, loop=0,
                   disposal=disposal)
    rows.append((name, 1))
print("\n".join("%s %d" % r for r in rows))
