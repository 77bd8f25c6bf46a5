#!/usr/bin/env python3
"""Writes the ground clutter of the client terrain: the clutter kinds file (a grass tuft and a
pebble), their meshes (plain triangle lists in OBJ) and their 256 x 256 run-length TGA textures.

The clutter shader scales a mesh by a quarter across and by a quarter of its kind's "height" up,
so the meshes are four times the size they are seen at: the tuft is 2 units across and 4 up,
seen 0.5 across and its kind's height up. Kinds are named by their index in the file: the grass
is 0 and the pebble 1, as the terrain scripts' getClutterIdxAt returns them.

Run from anywhere: python3 data/tools/make_clutter_data.py
The uuids below were drawn once with uuid4 and are fixed, so every run writes the same files.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_shape_data import write_json, write_rle_tga, write_text  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
TERRAIN = os.path.join(ROOT, "Data", "Terrain")
SIZE = 256

GRASS = "7d3f0a52-6c1e-4b8d-9f24-1e5a7c3b9d60"
PEBBLE = "c4a81e37-2f5d-4e96-8b0c-6d2f9a1e7b45"


def write_obj(path, triangles):
    """triangles: list of three (position, texcoord, normal) corners each; every corner its own
    vertex, so the mesh is a plain triangle list."""
    lines = ["# Clutter mesh, a plain triangle list; written by make_clutter_data.py"]
    for tri in triangles:
        for p, t, n in tri:
            lines.append("v %.4f %.4f %.4f" % p)
            lines.append("vt %.4f %.4f" % t)
            lines.append("vn %.4f %.4f %.4f" % n)
    for i in range(len(triangles)):
        a = 3 * i + 1
        lines.append("f %d/%d/%d %d/%d/%d %d/%d/%d" % (a, a, a, a + 1, a + 1, a + 1, a + 2, a + 2, a + 2))
    write_text(path, "\n".join(lines) + "\n")


def grass_tuft():
    """Three crossed upright quads around the origin. Textures are laid out bottom row first (v = 0
    is the picture's bottom row, as in every OBJ the game reads), so the quads' tops take v = 1:
    the blades' roots stand on the ground and their points reach up."""
    triangles = []
    for k in range(3):
        angle = math.pi * k / 3
        dx, dy = math.cos(angle), math.sin(angle)
        a = (-dx, -dy, 0.0)
        b = (dx, dy, 0.0)
        c = (dx, dy, 4.0)
        d = (-dx, -dy, 4.0)
        # Grass is lit as the ground it grows from.
        up = (0.0, 0.0, 1.0)
        triangles.append([(a, (0, 0), up), (b, (1, 0), up), (c, (1, 1), up)])
        triangles.append([(a, (0, 0), up), (c, (1, 1), up), (d, (0, 1), up)])
    return triangles


def pebble():
    """A low faceted dome: a ring of six points around a top point, 1.6 across."""
    triangles = []
    ring = [(0.8 * math.cos(2 * math.pi * i / 6), 0.7 * math.sin(2 * math.pi * i / 6), 0.0) for i in range(6)]
    top = (0.0, 0.0, 2.4)
    for i in range(6):
        p, q = ring[i], ring[(i + 1) % 6]
        u = (q[0] - p[0], q[1] - p[1], q[2] - p[2])
        v = (top[0] - p[0], top[1] - p[1], top[2] - p[2])
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        length = math.sqrt(sum(c * c for c in n))
        n = tuple(c / length for c in n)
        triangles.append([(p, (0.2, 0.8), n), (q, (0.8, 0.8), n), (top, (0.5, 0.2), n)])
    return triangles


def grass_texture():
    """Blades from the bottom edge upwards, tapering; light grey so the ground's colour tints them."""
    rng = random.Random(42)
    rows = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    for _ in range(14):
        base = rng.uniform(20, SIZE - 20)
        lean = rng.uniform(-40, 40)
        height = rng.uniform(0.6, 1.0) * SIZE
        width = rng.uniform(10, 18)
        shade = rng.randint(170, 230)
        for y in range(SIZE):
            t = (SIZE - 1 - y) / height
            if t > 1:
                continue
            centre = base + lean * t * t
            half = width * (1 - t) * 0.5 + 1
            for x in range(int(centre - half), int(centre + half) + 1):
                if 0 <= x < SIZE:
                    level = int(shade * (0.75 + 0.25 * t)) // 8 * 8
                    rows[y][x] = (level, level, level, 255)
    return rows


def pebble_texture():
    rng = random.Random(7)
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(0, SIZE, 8):
            level = 120 + rng.randint(-3, 3) * 6
            row += [(level, level - 6, level - 14, 255)] * 8
        rows.append(row)
    return rows


def main():
    write_obj(os.path.join(TERRAIN, "Mesh", "clutter_grass.obj"), grass_tuft())
    write_obj(os.path.join(TERRAIN, "Mesh", "clutter_pebble.obj"), pebble())
    write_rle_tga(os.path.join(TERRAIN, "Textures", "Clutter", "grass_dif.tga"), grass_texture())
    write_rle_tga(os.path.join(TERRAIN, "Textures", "Clutter", "pebble_dif.tga"), pebble_texture())
    clutter = {"clutterList": [
        {"uuid": GRASS, "name": "Grass", "height": 0.7, "scaleVariance": 0.3, "groundNormal": True, "wind": True,
         "mesh": "$GAME_DATA/Terrain/Mesh/clutter_grass.obj", "material": "GroundVegetation",
         "texture": "$GAME_DATA/Terrain/Textures/Clutter/grass_dif.tga"},
        {"uuid": PEBBLE, "name": "Pebble", "height": 0.3, "scaleVariance": 0.5, "slope": "skew",
         "mesh": "$GAME_DATA/Terrain/Mesh/clutter_pebble.obj", "material": "GroundClutter",
         "texture": "$GAME_DATA/Terrain/Textures/Clutter/pebble_dif.tga"},
    ]}
    write_json(os.path.join(TERRAIN, "Database", "clutter.json"), clutter)


if __name__ == "__main__":
    main()
