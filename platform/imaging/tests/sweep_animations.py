#!/usr/bin/python3
"""sweep_animations.py OUT: writes animations as three outside writers make them into the folder
OUT and prints their names, one a line. Pillow: a dot over still bands (disposal none,
background, previous; with and without a transparent index) and see-through sprites.
ImageMagick: the same frames through -layers optimize, sprites at -page offsets (some reaching
past the screen) with -dispose None, Background and Previous. gifsicle: Pillow's files through
--optimize, and images merged at offsets on a given logical screen (-S), with disposals and
transparency."""
import os
import subprocess
import sys

from PIL import Image, ImageDraw

out = sys.argv[1]
W, H, N = 48, 36, 9
names = []


def palette():
    p = []
    for i in range(256):
        p += [(i * 37) % 256, (i * 91 + 40) % 256, (255 - i * 3) % 256]
    return p


def dot_frames(transparent):
    frames = []
    for i in range(N):
        im = Image.new("P", (W, H), 0)
        im.putpalette(palette())
        d = ImageDraw.Draw(im)
        for x in range(0, W, 6):
            d.rectangle([x, 8, x + 5, H - 1], fill=1 + (x // 6) % 30)
        cx, cy = 6 + (i * 5) % (W - 12), 6 + (i * 3) % (H - 12)
        d.ellipse([cx - 4, cy - 4, cx + 4, cy + 4], fill=200 if not transparent or i % 2 else 0)
        frames.append(im)
    return frames


def sprite_frames():
    frames = []
    for i in range(N):
        im = Image.new("RGBA", (W, H), (0, 0, 0, 0))
        d = ImageDraw.Draw(im)
        d.rectangle([2 + i * 4, 4, 12 + i * 4, 14], fill=(220, 40 + i * 20, 30, 255))
        d.ellipse([30 - i * 2, 18, 40 - i * 2, 30], fill=(20, 90, 200 + i * 5, 255))
        frames.append(im)
    return frames


def save(name, frames, **args):
    path = os.path.join(out, name + ".gif")
    frames[0].save(path, save_all=True, append_images=frames[1:], duration=60, loop=0, **args)
    names.append(name)
    return path


def run(name, args):
    subprocess.run(args + [os.path.join(out, name + ".gif")] if args[0] == "convert" else args,
                   check=True, capture_output=True)
    names.append(name)


pngs = []
for i, f in enumerate(sprite_frames()):
    pngs.append(os.path.join(out, "sprite%d.png" % i))
    f.save(pngs[-1])
dots = []
for i, f in enumerate(dot_frames(False)):
    dots.append(os.path.join(out, "dot%d.png" % i))
    f.convert("RGB").save(dots[-1])

for disposal in (1, 2, 3):
    for transparent in (0, 1):
        args = {"disposal": disposal}
        if transparent:
            args["transparency"] = 0
        save("pillow_dot_d%d%s" % (disposal, "_t" if transparent else ""), dot_frames(transparent), **args)
for disposal in (1, 2):
    save("pillow_sprites_d%d" % disposal, sprite_frames(), disposal=disposal)

run("magick_optimize", ["convert", "-delay", "6"] + dots + ["-layers", "optimize"])
run("magick_optimize_sprites", ["convert", "-delay", "6", "-dispose", "Background"] + pngs + ["-layers", "optimize"])
for dispose in ("None", "Background", "Previous"):
    small = os.path.join(out, "small.png")
    Image.new("RGBA", (14, 10), (250, 200, 0, 255)).save(small)
    hole = os.path.join(out, "hole.png")
    h = Image.new("RGBA", (12, 12), (0, 160, 90, 255))
    ImageDraw.Draw(h).rectangle([3, 3, 8, 8], fill=(0, 0, 0, 0))
    h.save(hole)
    args = ["convert", "-delay", "6", "-dispose", dispose, "-page", "%dx%d+0+0" % (W, H), dots[0]]
    for i, (x, y) in enumerate([(4, 4), (40, 6), (20, 30), (44, 30), (10, 12)]):
        args += ["-page", "+%d+%d" % (x, y), hole if i % 2 else small]
    run("magick_page_" + dispose.lower(), args)
    args = ["convert", "-delay", "6", "-dispose", dispose, "-page", "%dx%d+0+0" % (W, H), "-background", "none",
            pngs[0]]
    for i, (x, y) in enumerate([(6, 2), (38, 28), (16, 20)]):
        args += ["-page", "+%d+%d" % (x, y), hole if i % 2 else small]
    run("magick_page_transparent_" + dispose.lower(), args)

for level in (1, 2, 3):
    for base in ("pillow_dot_d1", "pillow_dot_d2_t", "pillow_sprites_d2"):
        name = "gifsicle_O%d_%s" % (level, base)
        run(name, ["gifsicle", "-O%d" % level, os.path.join(out, base + ".gif"), "-o", os.path.join(out, name + ".gif")])
parts = []
for i, (colour, size) in enumerate([((200, 30, 30), (20, 14)), ((30, 200, 30), (16, 16)), ((30, 30, 200), (10, 22))]):
    im = Image.new("P", size, 1)
    im.putpalette([0, 0, 0] + list(colour) + [255, 255, 255] + [0] * 759)
    ImageDraw.Draw(im).rectangle([2, 2, size[0] - 3, size[1] - 3], fill=2 if i != 1 else 0)
    parts.append(os.path.join(out, "part%d.gif" % i))
    if i == 1:
        im.save(parts[-1], transparency=0)
    else:
        im.save(parts[-1])
for disposal in ("none", "background", "previous"):
    for screen, places in (("40x30", [(0, 0), (12, 6), (28, 20)]), ("30x20", [(4, 2), (20, 10), (25, 5)])):
        # gifsicle widens a screen its images reach past: the second one ends 36x27.
        name = "gifsicle_merge_%s_%s" % (disposal, "inside" if screen == "40x30" else "widened")
        args = ["gifsicle", "--logical-screen", screen, "--disposal", disposal, "--delay", "6", "--loop"]
        for part, (x, y) in zip(parts, places):
            args += ["--position", "%d,%d" % (x, y), part]
        run(name, args + ["-o", os.path.join(out, name + ".gif")])
print("\n".join(names))
