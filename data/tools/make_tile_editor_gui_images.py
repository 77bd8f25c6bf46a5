#!/usr/bin/env python3
"""Writes the tile editor's GUI images (PNG) under Data/Gui/TileEditor.

checkerboard.png: 64 x 64, grey checks of 8 pixels, drawn behind the colour strips and the
image buttons so that transparency shows.
pickcolor.png: 24 x 24, an eye dropper: the colour panel's pick button.
translate.png, rotate.png, scale.png: 36 x 36, the gizmo mode buttons (a cross of arrows, a ring
with an arrow head, a box with a corner handle), white on transparent.
gnd_0.png ... gnd_7.png: 96 x 96, the ground material cells in material order (concrete, sand,
stone, dirt, weeds, rough stone, hay, bright grass): the material's colour over a little noise.

Run from anywhere: python3 data/tools/make_tile_editor_gui_images.py
Every run writes the same files.
"""
import math
import os
import random
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(ROOT, "Data", "Gui", "TileEditor")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_gui_images import write_png  # noqa: E402


WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def checker(x, y):
    return (200, 200, 200, 255) if ((x // 8) + (y // 8)) % 2 == 0 else (120, 120, 120, 255)


def dropper(x, y):
    # A diagonal tube from the bottom left to a bulb at the top right.
    d = abs((x - (23 - y))) / math.sqrt(2.0)
    if (x - 18) ** 2 + (y - 5) ** 2 <= 16:
        return WHITE
    if d <= 1.6 and 2 <= x <= 18:
        return WHITE
    return CLEAR


def translate(x, y):
    c = 17.5
    dx, dy = abs(x - c), abs(y - c)
    if (dx <= 1.5 and dy <= 14) or (dy <= 1.5 and dx <= 14):
        return WHITE
    # Arrow heads at the four ends.
    for ax, ay in ((0, -1), (0, 1), (-1, 0), (1, 0)):
        along = (x - c) * ax + (y - c) * ay
        across = abs((x - c) * ay - (y - c) * ax)
        if 9 <= along <= 15 and across <= (15 - along):
            return WHITE
    return CLEAR


def rotate(x, y):
    c = 17.5
    r = math.hypot(x - c, y - c)
    angle = math.atan2(y - c, x - c)
    if 10 <= r <= 13 and angle > -2.6:
        return WHITE
    if -3.2 <= angle <= -2.4 and 7 <= r <= 16:
        return WHITE
    return CLEAR


def scale(x, y):
    inside = 6 <= x <= 24 and 12 <= y <= 30
    edge = inside and (x <= 7 or x >= 23 or y <= 13 or y >= 29)
    handle = 25 <= x <= 31 and 5 <= y <= 11
    return WHITE if edge or handle else CLEAR


GROUND = [
    (150, 150, 145), (214, 196, 140), (128, 128, 132), (120, 86, 56),
    (92, 120, 60), (104, 100, 96), (206, 180, 96), (120, 200, 80),
]


def ground(index):
    rng = random.Random(index)
    noise = [[rng.uniform(-18, 18) for _ in range(12)] for _ in range(12)]
    base = GROUND[index]

    def pixel(x, y):
        n = noise[y // 8][x // 8]
        return tuple(max(0, min(255, int(c + n))) for c in base) + (255,)

    return pixel


def main():
    write_png(os.path.join(OUT, "checkerboard.png"), 64, 64, checker)
    write_png(os.path.join(OUT, "pickcolor.png"), 24, 24, dropper)
    write_png(os.path.join(OUT, "translate.png"), 36, 36, translate)
    write_png(os.path.join(OUT, "rotate.png"), 36, 36, rotate)
    write_png(os.path.join(OUT, "scale.png"), 36, 36, scale)
    for i in range(8):
        write_png(os.path.join(OUT, "gnd_%d.png" % i), 96, 96, ground(i))


if __name__ == "__main__":
    main()
