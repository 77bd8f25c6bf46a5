#!/usr/bin/env python3
"""Writes the ground layers of the client terrain: nine tileable layers (gnd_0 .. gnd_7 and
gnd_grass), each as a colour (_dif), an ambient-specular-gloss (_asg) and a normal (_nor)
texture, 27 run-length TGA files in Data/Terrain/Textures/Ground.

The layers are 128 x 128: their patterns are made of flat runs (so the run-length files stay
small) on a periodic noise, so each one repeats without a seam. The terrain shader tints the
colour by the generator's colour, so every layer averages about half brightness.

Run from anywhere: python3 data/tools/make_ground_textures.py
Every run writes the same files.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_shape_data import write_rle_tga  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
GROUND = os.path.join(ROOT, "Data", "Terrain", "Textures", "Ground")
SIZE = 128
# Texels of one flat run along a row.
RUN = 4

# name: (base colour, second colour, lattice cells per side, ambient, specular, gloss, bump)
LAYERS = [
    ("gnd_0", (128, 140, 110), (96, 118, 84), 8, 230, 20, 40, 0.6),    # meadow soil
    ("gnd_1", (142, 116, 88), (110, 88, 66), 16, 220, 16, 30, 0.8),    # dirt
    ("gnd_2", (132, 132, 128), (92, 94, 96), 4, 200, 60, 90, 1.4),     # rock
    ("gnd_3", (176, 160, 124), (150, 134, 100), 32, 240, 30, 60, 0.4), # sand
    ("gnd_4", (120, 118, 112), (84, 82, 80), 32, 190, 40, 50, 1.2),    # gravel
    ("gnd_5", (200, 204, 210), (170, 176, 188), 8, 250, 120, 160, 0.3),# snow
    ("gnd_6", (92, 80, 68), (70, 60, 52), 16, 210, 10, 20, 0.7),       # dark soil
    ("gnd_7", (150, 96, 74), (118, 74, 58), 8, 220, 24, 40, 0.6),      # clay
    ("gnd_grass", (104, 148, 84), (78, 120, 60), 16, 220, 24, 50, 0.9),# grass
]


def lattice(cells, seed):
    rng = random.Random(seed)
    return [[rng.random() for _ in range(cells)] for _ in range(cells)]


def noise(grid, cells, x, y):
    """Periodic value noise at texel (x, y): smooth interpolation over a wrapped lattice."""
    fx = x * cells / SIZE
    fy = y * cells / SIZE
    ix, iy = int(fx), int(fy)
    tx, ty = fx - ix, fy - iy
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    a = grid[iy % cells][ix % cells]
    b = grid[iy % cells][(ix + 1) % cells]
    c = grid[(iy + 1) % cells][ix % cells]
    d = grid[(iy + 1) % cells][(ix + 1) % cells]
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty


def heights(cells, seed):
    coarse = lattice(cells, seed)
    fine = lattice(cells * 2, seed + 1)
    out = []
    for y in range(SIZE):
        row = []
        for x in range(0, SIZE, RUN):
            h = 0.7 * noise(coarse, cells, x, y) + 0.3 * noise(fine, cells * 2, x, y)
            row += [h] * RUN
        out.append(row)
    return out


def quantise(value, step=6):
    return max(0, min(255, int(round(value / step) * step)))


def layer_files(index, layer):
    name, base, second, cells, ambient, specular, gloss, bump = layer
    h = heights(cells, 1000 + 17 * index)
    dif, asg, nor = [], [], []
    for y in range(SIZE):
        d_row, a_row, n_row = [], [], []
        for x in range(SIZE):
            t = h[y][x]
            d_row.append(tuple(quantise(base[k] * t + second[k] * (1 - t) + 40 * (t - 0.5)) for k in range(3)))
            a_row.append((quantise(ambient * (0.85 + 0.15 * t)), specular, gloss))
            dx = (h[y][(x + RUN) % SIZE] - h[y][(x - RUN) % SIZE]) * bump
            dy = (h[(y + 1) % SIZE][x] - h[(y - 1) % SIZE][x]) * bump
            length = math.sqrt(dx * dx + dy * dy + 1.0)
            n_row.append((quantise(128 - 127 * dx / length, 8), quantise(128 - 127 * dy / length, 8), 255))
        dif.append(d_row)
        asg.append(a_row)
        nor.append(n_row)
    for suffix, rows in (("_dif", dif), ("_asg", asg), ("_nor", nor)):
        write_rle_tga(os.path.join(GROUND, name + suffix + ".tga"), rows)


def main():
    for index, layer in enumerate(LAYERS):
        layer_files(index, layer)


if __name__ == "__main__":
    main()
