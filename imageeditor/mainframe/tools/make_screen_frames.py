#!/usr/bin/python3
"""Draws the image editor's frames and stamps into a "Screen" data folder.

Frames go to frame/ (masks in frame_mask/), stamps to stamp/ (masks in stamp_mask/). A picture
without a mask is transparent where it is magenta; a mask keeps the picture where it is black.
Usage: make_screen_frames.py DATA_SCREEN_FOLDER
"""
import math
import os
import sys

from PIL import Image, ImageDraw

MAGENTA = (255, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)


def heart(draw, cx, cy, r, fill):
    draw.ellipse((cx - r, cy - r, cx, cy), fill=fill)
    draw.ellipse((cx, cy - r, cx + r, cy), fill=fill)
    draw.polygon([(cx - r, cy - r // 2), (cx + r, cy - r // 2), (cx, cy + r)], fill=fill)


def star(draw, cx, cy, r, fill):
    points = []
    for i in range(10):
        a = math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        points.append((cx + rr * math.cos(a), cy - rr * math.sin(a)))
    draw.polygon(points, fill=fill)


def frame_hearts():
    img = Image.new("RGB", (120, 160), (255, 182, 203))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((14, 14, 105, 145), radius=12, fill=MAGENTA)
    for x in range(10, 120, 20):
        heart(d, x, 9, 6, (220, 20, 60))
        heart(d, x, 154, 6, (220, 20, 60))
    for y in range(30, 140, 20):
        heart(d, 7, y, 5, (220, 20, 60))
        heart(d, 112, y, 5, (220, 20, 60))
    return img, None


def frame_film():
    img = Image.new("RGB", (120, 160), (30, 30, 30))
    mask = Image.new("RGB", (120, 160), BLACK)
    d = ImageDraw.Draw(img)
    m = ImageDraw.Draw(mask)
    d.rectangle((16, 10, 103, 149), fill=(200, 200, 200))
    m.rectangle((16, 10, 103, 149), fill=WHITE)
    for y in range(6, 160, 14):
        d.rectangle((4, y, 11, y + 7), fill=WHITE)
        d.rectangle((108, y, 115, y + 7), fill=WHITE)
        m.rectangle((4, y, 11, y + 7), fill=WHITE)  # sprocket holes show the image
        m.rectangle((108, y, 115, y + 7), fill=WHITE)
    return img, mask


def frame_sakura():
    img = Image.new("RGB", (120, 160), MAGENTA)
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, 119, 159), outline=(120, 60, 30), width=5)
    for (x, y) in [(12, 12), (40, 8), (108, 20), (10, 120), (100, 148), (60, 152), (112, 90)]:
        for i in range(5):
            a = i * 2 * math.pi / 5
            d.ellipse((x + 5 * math.cos(a) - 4, y + 5 * math.sin(a) - 4, x + 5 * math.cos(a) + 4,
                       y + 5 * math.sin(a) + 4), fill=(255, 170, 200))
        d.ellipse((x - 2, y - 2, x + 2, y + 2), fill=(200, 40, 90))
    return img, None


def stamp_star():
    img = Image.new("RGB", (48, 48), MAGENTA)
    star(ImageDraw.Draw(img), 24, 25, 22, (255, 200, 0))
    return img, None


def stamp_heart():
    img = Image.new("RGB", (48, 48), MAGENTA)
    heart(ImageDraw.Draw(img), 24, 22, 20, (230, 30, 70))
    return img, None


def stamp_smile():
    img = Image.new("RGB", (48, 48), WHITE)
    mask = Image.new("RGB", (48, 48), WHITE)
    d = ImageDraw.Draw(img)
    d.ellipse((2, 2, 45, 45), fill=(255, 220, 40), outline=BLACK, width=2)
    d.ellipse((14, 14, 19, 21), fill=BLACK)
    d.ellipse((28, 14, 33, 21), fill=BLACK)
    d.arc((12, 14, 35, 36), 20, 160, fill=BLACK, width=3)
    ImageDraw.Draw(mask).ellipse((2, 2, 45, 45), fill=BLACK)
    return img, mask


def stamp_note():
    img = Image.new("RGB", (48, 48), WHITE)
    mask = Image.new("RGB", (48, 48), WHITE)
    for target, colour in ((img, (40, 60, 200)), (mask, BLACK)):
        d = ImageDraw.Draw(target)
        d.ellipse((6, 32, 20, 44), fill=colour)
        d.ellipse((26, 28, 40, 40), fill=colour)
        d.rectangle((17, 8, 20, 38), fill=colour)
        d.rectangle((37, 4, 40, 34), fill=colour)
        d.polygon([(17, 8), (40, 4), (40, 12), (17, 16)], fill=colour)
    return img, mask


def write(folder, kind, name, pair):
    img, mask = pair
    os.makedirs(os.path.join(folder, kind), exist_ok=True)
    img.save(os.path.join(folder, kind, name))
    if mask is not None:
        os.makedirs(os.path.join(folder, kind + "_mask"), exist_ok=True)
        mask.save(os.path.join(folder, kind + "_mask", name))


def main():
    folder = sys.argv[1]
    write(folder, "frame", "Hearts.png", frame_hearts())
    write(folder, "frame", "Film.png", frame_film())
    write(folder, "frame", "桜.png", frame_sakura())
    write(folder, "stamp", "Star.png", stamp_star())
    write(folder, "stamp", "Heart.png", stamp_heart())
    write(folder, "stamp", "Smile.png", stamp_smile())
    write(folder, "stamp", "Note.png", stamp_note())


if __name__ == "__main__":
    main()
