#!/usr/bin/python3
"""Writes an animation whose frames go back to the background (disposal 2) as Pillow writes
it: pil_disposal.py CASE OUT.gif. Cases:
  local_background: every frame a table of its own on black, the screen's background index 1
  transparent_after_opaque: an opaque first frame, then frames with transparent pixels
  transparent_throughout: one transparent index for every frame
  global_background: one table for every frame, a background index of 2"""
import sys
from PIL import Image

case, out = sys.argv[1], sys.argv[2]
W, H = 12, 8


def paletted(colours, blocks):
    im = Image.new("P", (W, H), 0)
    im.putpalette([c for rgb in colours for c in rgb] + [0] * (3 * (256 - len(colours))))
    for box, index in blocks:
        im.paste(index, box)
    return im


if case == "local_background":
    # Black is entry 0 of every table, so Pillow writes each later frame as its changed block.
    frames = [paletted([(0, 0, 0), (30, 60, 200), (0, 160, 0)], [((0, 0, 12, 8), 1), ((2, 2, 6, 5), 2)]),
              paletted([(0, 0, 0), (200, 0, 0), (250, 250, 0)], [((3, 1, 8, 6), 2), ((4, 2, 5, 3), 1)]),
              paletted([(0, 0, 0), (255, 255, 255), (90, 20, 120)], [((10, 6, 11, 7), 2)])]
    frames[0].save(out, save_all=True, append_images=frames[1:], disposal=2, duration=100, loop=0, background=1)
elif case == "transparent_after_opaque":
    first = Image.new("RGBA", (W, H), (30, 60, 200, 255))
    first.paste((0, 160, 0, 255), (2, 2, 6, 5))
    second = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    second.paste((200, 0, 0, 255), (3, 1, 8, 6))
    third = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    third.paste((250, 250, 0, 255), (10, 6, 11, 7))
    first.save(out, save_all=True, append_images=[second, third], disposal=2, duration=100, loop=0)
elif case == "transparent_throughout":
    colours = [(255, 255, 255), (200, 0, 0), (0, 160, 0), (250, 250, 0)]
    frames = [paletted(colours, [(box, index)]) for box, index in
              [((2, 2, 6, 5), 2), ((3, 1, 8, 6), 1), ((10, 6, 11, 7), 3)]]
    frames[0].save(out, save_all=True, append_images=frames[1:], disposal=2, duration=100, loop=0, transparency=0)
elif case == "global_background":
    colours = [(30, 60, 200), (200, 0, 0), (0, 160, 0), (250, 250, 0)]
    frames = [paletted(colours, [(box, index)]) for box, index in
              [((0, 0, 12, 8), 2), ((3, 1, 8, 6), 1), ((10, 6, 11, 7), 3)]]
    frames[0].save(out, save_all=True, append_images=frames[1:], disposal=2, duration=100, loop=0, background=2)
else:
    sys.exit("unknown case " + case)
