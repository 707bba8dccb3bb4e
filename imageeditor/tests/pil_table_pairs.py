#!/usr/bin/python3
"""Writes animations with Pillow whose first frame uses `first` colours and whose later
frames use `later` colours each.

  pil_table_pairs.py out.gif width height first later tables transparent [frames]
  pil_table_pairs.py --sweep dir       every pair of 2, 4, 16, 64 and 256 colours, both
                                       kinds of table, with and without transparency, as
                                       dir/f<first>_l<later>_<tables>_t<transparent>.gif
  pil_table_pairs.py --random dir n seed   n animations of random sizes, frame counts,
                                       colour counts, tables, transparency and disposal

tables "local": each frame its own palette (Pillow writes the first as the global table and
a local table for every later frame, each frame whole); "global": one palette of the most
colours any frame uses, written once, later frames changing the right part of the picture
only (Pillow writes them as rectangles). transparent 1 makes index 0 of every frame
transparent (its pixels show what lies under them) and the left third of every later frame
transparent, so that a composed frame shows colours of two tables. `later` may be a comma-separated list,
one colour count per later frame. Prints the names written."""
import os
import sys
from PIL import Image


def colour(frame, i):
    # Distinct colours within a frame; frames differ from each other.
    return ((i * 37 + frame * 101) % 256, (i * 11 + frame * 53) % 256, (i * 3 + frame * 29 + (i >> 6) * 97) % 256)


def palette_of(frame, n):
    seen, pal, i = set(), [], 0
    while len(pal) < n:
        c = colour(frame, i)
        i += 1
        if c not in seen:
            seen.add(c)
            pal.append(c)
    return pal


def flat(pal):
    return bytes(v for c in pal for v in c)


def make(out, w, h, counts, tables, transparent, disposal=None):
    shared = palette_of(0, max(counts)) if tables == "global" else None
    frames = []
    for f, n in enumerate(counts):
        if shared is None:
            pal, index = palette_of(f, n), list(range(n))
        else:
            pal, index = shared, [(f * 7 + j) % len(shared) for j in range(n)]
        if transparent and 0 not in index:
            index[0] = 0  # the transparent index among the frame's own
        im = Image.new("P", (w, h))
        im.putpalette(flat(pal))
        px = im.load()
        left = 0 if f == 0 or (shared is None and not transparent) else w // 3
        k = 0
        for y in range(h):
            for x in range(w):
                if x < left:
                    px[x, y] = 0 if transparent else frames[-1].getpixel((x, y))
                else:
                    px[x, y] = index[k % n]
                    k += 1
        frames.append(im)
    args = dict(save_all=True, append_images=frames[1:], duration=[60 + 10 * i for i in range(len(frames))], loop=0)
    if shared is not None:
        args["palette"] = flat(shared)
    if transparent:
        args["transparency"] = 0
    if disposal is not None:
        args["disposal"] = disposal
    frames[0].save(out, **args)
    print(out)


if sys.argv[1] == "--sweep":
    sizes = (2, 4, 16, 64, 256)
    for first in sizes:
        for later in sizes:
            for tables in ("local", "global"):
                for transparent in (0, 1):
                    name = "f%d_l%d_%s_t%d.gif" % (first, later, tables, transparent)
                    make(os.path.join(sys.argv[2], name), 24, 16, [first, later, later], tables, transparent)
elif sys.argv[1] == "--random":
    import random
    rng = random.Random(int(sys.argv[4]))
    for i in range(int(sys.argv[3])):
        w, h = rng.randint(1, 40), rng.randint(1, 30)
        counts = [rng.choice((2, 3, 4, 7, 16, 50, 64, 200, 256)) for _ in range(rng.randint(2, 5))]
        tables, transparent = rng.choice(("local", "global")), rng.randint(0, 1)
        disposal = [rng.randint(0, 3) for _ in counts]
        make(os.path.join(sys.argv[2], "random_%03d.gif" % i), w, h, counts, tables, transparent, disposal)
else:
    out, w, h, first = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    later = [int(c) for c in sys.argv[5].split(",")]
    frames = int(sys.argv[8]) if len(sys.argv) > 8 else 1 + len(later)
    counts = [first] + [later[min(i, len(later) - 1)] for i in range(frames - 1)]
    make(out, w, h, counts, sys.argv[6], int(sys.argv[7]))
