#!/usr/bin/python3
"""Writes pictures as Pillow and ImageMagick write them into the folder given, one file per
variant named <variant>.<ext>, and prints one line per file: "name expect", where expect is
"ok", "large" (beyond the picture limits) or "cut" (the file ends early). Top-down and cut files
are made from the writers' own files by the formats' descriptions: a top-down BMP stores its rows
from the top and gives a negative height; a cut file is the first part of a whole one."""
import os
import struct
import subprocess
import sys

from PIL import Image

out = sys.argv[1]
lines = []


def path(name):
    return os.path.join(out, name)


def emit(name, expect="ok"):
    lines.append(f"{name} {expect}")


def pattern(w, h, mode="RGB"):
    """A picture with many colours, edges and a gradient, in the mode asked."""
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = ((x * 255) // max(1, w - 1), (y * 255) // max(1, h - 1), (x * 7 + y * 13) & 0xFF)
    if mode == "RGBA":
        im = im.convert("RGBA")
        a = im.load()
        for y in range(h):
            for x in range(w):
                r, g, b, _ = a[x, y]
                a[x, y] = (r, g, b, (x * 255) // max(1, w - 1))
    elif mode != "RGB":
        im = im.convert(mode)
    return im


def pil(name, im, fmt, **kw):
    im.save(path(name), fmt, **kw)
    emit(name)


def magick(name, *args, expect="ok"):
    subprocess.run(["convert", *args, path(name)], check=True)
    emit(name, expect)


def rle8_bmp(w, h, colour):
    """A one-colour 8-bit run-length bitmap: file header (14 bytes), info header (40 bytes,
    compression 1 = RLE8, one colour used), the colour as blue, green, red, 0, then per row runs
    of at most 255 pixels (count, index) ended by 0 0, the last row by 0 1 (end of bitmap)."""
    row = b""
    left = w
    while left:
        n = min(255, left)
        row += bytes((n, 0))
        left -= n
    body = (row + b"\0\0") * (h - 1) + row + b"\0\1"
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 1, len(body), 2835, 2835, 1, 1)
    palette = bytes((colour[2], colour[1], colour[0], 0))
    off = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", off + len(body), 0, 0, off) + info + palette + body


src = path("source.ppm")
pattern(64, 48).save(src)

# PNG.
pil("pil_rgb.png", pattern(64, 48), "PNG")
pil("pil_rgba.png", pattern(64, 48, "RGBA"), "PNG")
pil("pil_palette.png", pattern(64, 48).quantize(16), "PNG")
pal = pattern(64, 48).quantize(200)
pal.info["transparency"] = 3
pil("pil_palette_trns.png", pal, "PNG", transparency=3)
pil("pil_grey.png", pattern(64, 48, "L"), "PNG")
pil("pil_grey_1bit.png", pattern(64, 48, "1"), "PNG")
pil("pil_grey16.png", pattern(64, 48, "L").convert("I").point(lambda v: v * 257), "PNG")
pil("pil_grey_alpha.png", pattern(64, 48, "RGBA").convert("LA"), "PNG")
subprocess.run(["convert", src, "-depth", "16", "PNG48:" + path("im_rgb48.png")], check=True)
emit("im_rgb48.png")
magick("im_interlaced.png", src, "-interlace", "PNG")
magick("im_palette2bit.png", src, "-colors", "4", "-type", "Palette", "-depth", "2")
magick("im_grey8.png", src, "-colorspace", "Gray", "-depth", "8")

# JPEG.
pil("pil_baseline.jpg", pattern(64, 48), "JPEG", quality=90)
pil("pil_progressive.jpg", pattern(64, 48), "JPEG", quality=90, progressive=True)
pil("pil_grey.jpg", pattern(64, 48, "L"), "JPEG")
pil("pil_cmyk.jpg", pattern(64, 48, "CMYK"), "JPEG")
pil("pil_444.jpg", pattern(64, 48), "JPEG", subsampling=0)
pil("pil_422.jpg", pattern(64, 48), "JPEG", subsampling=1)
pil("pil_odd_size.jpg", pattern(37, 21), "JPEG")
magick("im_baseline.jpg", src, "-quality", "85")
magick("im_progressive.jpg", src, "-interlace", "JPEG")
magick("im_cmyk.jpg", src, "-colorspace", "CMYK")
magick("im_444.jpg", src, "-sampling-factor", "1x1")

# BMP.
pil("pil_1bit.bmp", pattern(64, 48, "1"), "BMP")
pil("pil_8bit.bmp", pattern(64, 48).quantize(200), "BMP")
pil("pil_grey.bmp", pattern(64, 48, "L"), "BMP")
pil("pil_24bit.bmp", pattern(63, 47), "BMP")
pil("pil_32bit.bmp", pattern(64, 48).convert("RGBA"), "BMP")
for name, args in [
        ("im_v3_24bit.bmp", [src, "BMP3:"]),
        ("im_v5_24bit.bmp", [src, "BMP:"]),
        ("im_v4_24bit.bmp", [src, "-define", "bmp:format=bmp4", "BMP:"]),
        ("im_os2.bmp", [src, "BMP2:"]),
        ("im_4bit.bmp", [src, "-colors", "16", "-type", "Palette", "BMP3:"]),
        ("im_rle8.bmp", [src, "-colors", "200", "-type", "Palette", "-compress", "RLE", "BMP3:"]),
        ("im_565.bmp", [src, "-define", "bmp:subtype=RGB565", "BMP:"]),
        ("im_555.bmp", [src, "-define", "bmp:subtype=RGB555", "BMP:"]),
        ("im_argb32.bmp", [src, "-alpha", "set", "-channel", "A", "-fx", "i/w", "-define", "bmp:subtype=ARGB8888",
                           "BMP:"]),
        ("im_1bit.bmp", [src, "-monochrome", "BMP3:"]),
]:
    *opts, prefix = args
    subprocess.run(["convert", *opts, prefix + path(name)], check=True)
    emit(name)

# Top-down: the rows of Pillow's 24-bit file from the top, the height negative.
with open(path("pil_24bit.bmp"), "rb") as f:
    data = bytearray(f.read())
off, = struct.unpack_from("<I", data, 10)
w, h = struct.unpack_from("<ii", data, 18)
stride = (w * 3 + 3) & ~3
rows = [data[off + i * stride: off + (i + 1) * stride] for i in range(h)]
data[off:off + stride * h] = b"".join(reversed(rows))
struct.pack_into("<i", data, 22, -h)
with open(path("topdown_24bit.bmp"), "wb") as f:
    f.write(data)
emit("topdown_24bit.bmp")

# Sizes: 1 x 1, the limits (32,767 a side, 67,108,864 pixels) and one past each.
for w, h, expect in [(1, 1, "ok"), (32767, 1, "ok"), (1, 32767, "ok"), (32768, 1, "large"), (1, 32768, "large"),
                     (8192, 8192, "ok"), (8193, 8192, "large"), (1, 40000, "large"), (8200, 8200, "large")]:
    im = Image.new("RGB", (w, h), (40, 160, 220))
    for fmt, ext in [("PNG", "png"), ("JPEG", "jpg"), ("BMP", "bmp")]:
        if fmt == "JPEG" and max(w, h) > 65535:
            continue
        name = f"size_{w}x{h}.{ext}"
        if fmt == "BMP" and w * h > 1000000:
            with open(path(name), "wb") as f:
                f.write(rle8_bmp(w, h, (40, 160, 220)))
            emit(name, expect)
            continue
        im.save(path(name), fmt)
        emit(name, expect)

# Cut files: each whole file of a few kinds, ended early.
for whole in ["pil_baseline.jpg", "pil_progressive.jpg", "pil_rgb.png", "im_interlaced.png", "pil_24bit.bmp",
              "im_rle8.bmp"]:
    with open(path(whole), "rb") as f:
        data = f.read()
    for keep in (len(data) * 4 // 7, len(data) - 40):
        name = f"cut{keep}_{whole}"
        with open(path(name), "wb") as f:
            f.write(data[:keep])
        emit(name, "cut")

os.remove(src)
print("\n".join(lines))
