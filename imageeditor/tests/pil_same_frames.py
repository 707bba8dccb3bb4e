#!/usr/bin/python3
"""Compares image files frame by frame as an independent reader composes them over white.
Takes pairs "a<tab>b" on standard input, one a line; prints for each "frames_a frames_b equal",
then the indices of the frames that differ, on one line."""
import sys
from PIL import Image


def frames(path):
    im = Image.open(path)
    out = []
    white = Image.new("RGBA", im.size, (255, 255, 255, 255))
    i = 0
    while True:
        try:
            im.seek(i)
        except EOFError:
            return out
        out.append(Image.alpha_composite(white, im.convert("RGBA")).convert("RGB").tobytes())
        i += 1


for line in sys.stdin:
    if not line.strip():
        continue
    a_path, b_path = line.rstrip("\n").split("\t", 1)
    a, b = frames(a_path), frames(b_path)
    differ = [str(i) for i in range(min(len(a), len(b))) if a[i] != b[i]]
    print(len(a), len(b), min(len(a), len(b)) - len(differ), " ".join(differ))
