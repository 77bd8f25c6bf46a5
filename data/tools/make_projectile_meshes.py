#!/usr/bin/env python3
"""Writes the meshes projectiles are drawn with: Data/Objects/Mesh/Projectiles/<kind>.obj and
<kind>.rend for every kind of Data/Projectiles/projectiles.json, at the "mesh" path the kind names.

The drawing scales a mesh by 0.25, so a mesh is made in cells (a quarter unit each) and matches
its kind's "radius" there. It turns the mesh's +Y axis back along the flight path and spins it
about that axis: a mesh's nose points to -Y, its tail to +Y. Faces sample the parts' palette, so
the renderable is the parts' material and textures, as the tool previews are.

Run from anywhere: python3 data/tools/make_projectile_meshes.py
Every run writes the same files.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_shape_data import PART_TEXTURES, write_text  # noqa: E402
from part_models import AMBER, BRASS, COPPER, LAMP, ORANGE, Model  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DATA = os.path.join(ROOT, "Data")
FOLDER = "Objects/Mesh/Projectiles"
DATABASE = os.path.join(DATA, "Projectiles", "projectiles.json")


def lathe(model, profile, colour, segments):
    """A solid of revolution about Y through the (radius, y) points of profile, from the -Y end
    to the +Y end. A point of radius 0 closes that end in a tip; otherwise the end gets a cap."""
    rings = []
    for radius, y in profile:
        if radius == 0.0:
            rings.append([len(model.vertices)])
            model.vertices.append((0.0, float(y), 0.0))
            continue
        ring = []
        for i in range(segments):
            t = 2.0 * math.pi * i / segments
            ring.append(len(model.vertices))
            model.vertices.append((radius * math.cos(t), float(y), -radius * math.sin(t)))
        rings.append(ring)
    for low, high in zip(rings, rings[1:]):
        for i in range(segments):
            j = (i + 1) % segments
            if len(low) == 1:
                model.faces.append(([low[0], high[j], high[i]], colour))
            elif len(high) == 1:
                model.faces.append(([low[i], low[j], high[0]], colour))
            else:
                model.faces.append(([low[i], low[j], high[j], high[i]], colour))
    if len(rings[0]) > 1:
        model.faces.append((list(reversed(rings[0])), colour))
    if len(rings[-1]) > 1:
        model.faces.append((list(rings[-1]), colour))
    return model


def sphere_profile(radius, stacks):
    return [(0.0 if k in (0, stacks) else radius * math.sin(math.pi * k / stacks),
             -radius * math.cos(math.pi * k / stacks)) for k in range(stacks + 1)]


def pellet():
    # A round plastic ball, radius 0.5 cells.
    return lathe(Model(), sphere_profile(0.5, 6), ORANGE, 10)


def slug():
    # A metal bullet, radius 0.75 cells: a pointed copper nose ahead (-Y), a brass body behind.
    m = Model()
    lathe(m, [(0.0, -1.3), (0.45, -1.0), (0.7, -0.6)], COPPER, 12)
    lathe(m, [(0.7, -0.6), (0.75, 0.9)], BRASS, 12)
    return m


def spark():
    # A bright streak: a small glowing head ahead and a long thin tail behind.
    m = Model()
    lathe(m, [(0.0, -0.5), (0.4, -0.15), (0.0, 0.25)], LAMP, 8)
    lathe(m, [(0.0, 0.1), (0.18, 0.3), (0.0, 1.6)], AMBER, 6)
    return m


MODELS = {"pellet": pellet, "slug": slug, "spark": spark}


def renderable(name):
    textures = "$GAME_DATA/Objects/Textures/Parts/%s" % PART_TEXTURES
    return {"lodList": [{
        "mesh": "$GAME_DATA/%s/%s.obj" % (FOLDER, name),
        "subMeshList": [{
            "textureList": [textures + "_dif.png", textures + "_asg.png", textures + "_nor.png"],
            "material": "DifAsgNor",
        }],
    }]}


def read_database():
    # The database opens with comment lines, which the game's reader takes and Python's does not.
    with open(DATABASE, encoding="utf-8") as f:
        text = "".join(line for line in f if not line.lstrip().startswith("//"))
    return json.loads(text)["projectiles"]


def main():
    kinds = read_database()
    missing = sorted(set(kinds) - set(MODELS))
    if missing:
        sys.exit("projectile kinds without a model: %s" % missing)
    for name, entry in sorted(kinds.items()):
        expected = "$GAME_DATA/%s/%s.rend" % (FOLDER, name)
        if entry.get("mesh") != expected:
            sys.exit("projectile '%s' names the mesh %r, not %r" % (name, entry.get("mesh"), expected))
        write_text(os.path.join(DATA, FOLDER, name + ".obj"), MODELS[name]().obj(name))
        write_text(os.path.join(DATA, FOLDER, name + ".rend"), json.dumps(renderable(name), indent=2) + "\n")
    print("%d projectile meshes" % len(kinds))


if __name__ == "__main__":
    main()
