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

# Layer n is ground material n, the material the tile editor's palette names at that index, so a
# material painted in the editor looks like its palette cell; tiles store these numbers, so the
# order is fixed. The colours are those of the palette cells at about half brightness.
# name: (base colour, second colour, lattice cells per side, ambient, specular, gloss, bump)
LAYERS = [
    ("gnd_0", (144, 144, 138), (118, 118, 114), 4, 230, 40, 60, 0.3),   # concrete
    ("gnd_1", (176, 160, 118), (150, 134, 98), 32, 240, 30, 60, 0.4),   # sand
    ("gnd_2", (132, 132, 136), (92, 94, 98), 4, 200, 60, 90, 1.4),      # stone
    ("gnd_3", (120, 84, 54), (92, 64, 42), 16, 220, 16, 30, 0.8),       # dirt
    ("gnd_4", (112, 146, 74), (84, 112, 54), 32, 210, 20, 30, 1.0),     # weeds
    ("gnd_5", (124, 118, 112), (84, 80, 76), 8, 190, 40, 50, 1.6),      # rough stone
    ("gnd_6", (184, 160, 86), (150, 128, 66), 32, 230, 20, 40, 0.7),    # hay
    ("gnd_7", (104, 176, 70), (80, 140, 52), 16, 220, 24, 50, 0.9),     # bright grass
    ("gnd_grass", (104, 148, 84), (78, 120, 60), 16, 220, 24, 50, 0.9), # grass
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
