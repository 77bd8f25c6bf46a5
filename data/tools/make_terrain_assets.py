#!/usr/bin/env python3
"""Writes the terrain asset database of the game data folder and the harvestable definitions:
asset sets with a rock and a tree, their OBJ collision hulls, the faceted meshes and renderable
definitions they are drawn with, the harvestable kinds, and the asset library's icons
(Gui/AssetIcons/<uuid>.png, 88 x 88: the asset's outline in its default colours).

Run from anywhere: python3 data/tools/make_terrain_assets.py
The uuids below were drawn once with uuid4 and are fixed, so every run writes the same files.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_gui_images import write_png  # noqa: E402
from make_shape_data import write_json, write_text  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
TERRAIN = os.path.join(ROOT, "Data", "Terrain")
ICONS = os.path.join(ROOT, "Data", "Gui", "AssetIcons")
ICON_SIZE = 88

ROCK = "4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21"
TREE = "b8d2c61a-3e4f-4a7b-9c05-1d6e8f2a4b93"
BERRY_BUSH = "2c7a9e14-58b3-4d6f-a1e2-9b4c3d7f0a68"
STONE_PILE = "e5136f8b-0c2d-4e9a-b7f4-3a8d6c1e2f57"


def box_points(cx, cy, z0, hx, hy, z1):
    return [(cx + sx * hx, cy + sy * hy, z) for z in (z0, z1) for sy in (-1, 1) for sx in (-1, 1)]


def ring_points(radius, z, count, squash=1.0):
    return [(radius * math.cos(2 * math.pi * i / count), radius * squash * math.sin(2 * math.pi * i / count), z)
            for i in range(count)]


def hull_faces(points):
    """Triangles of a convex point set's hull, found the plain way (every triple whose plane has all
    points on one side). The collision loader only reads the points, but the file stays a mesh."""
    faces = []
    n = len(points)

    def sub(a, b):
        return (a[0] - b[0], a[1] - b[1], a[2] - b[2])

    def cross(a, b):
        return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])

    def dot(a, b):
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]

    for i in range(n):
        for j in range(i + 1, n):
            for k in range(j + 1, n):
                normal = cross(sub(points[j], points[i]), sub(points[k], points[i]))
                if dot(normal, normal) < 1e-12:
                    continue
                sides = [dot(normal, sub(p, points[i])) for p in points]
                if all(s <= 1e-9 for s in sides):
                    faces.append((i, j, k))
                elif all(s >= -1e-9 for s in sides):
                    faces.append((i, k, j))
    return faces


def write_obj(path, groups):
    """groups: list of (name, points); each group becomes one object, one convex hull."""
    lines = ["# Collision hulls, one object per hull; written by make_terrain_assets.py"]
    base = 1
    for name, points in groups:
        lines.append("o " + name)
        lines += ["v %.4f %.4f %.4f" % p for p in points]
        lines += ["f %d %d %d" % (a + base, b + base, c + base) for a, b, c in hull_faces(points)]
        base += len(points)
    write_text(path, "\n".join(lines) + "\n")


def write_render_obj(path, groups):
    """groups: list of (material, points); each group's hull becomes faceted triangles of that
    material, with one normal per face, so the mesh shows the same shape the collision has."""
    lines = ["# Render mesh, one material per hull; written by make_terrain_assets.py"]
    base = 1
    normal_base = 1
    for material, points in groups:
        lines.append("o " + material)
        lines.append("usemtl " + material)
        lines += ["v %.4f %.4f %.4f" % p for p in points]
        lines.append("vt 0.5 0.5")
        faces = hull_faces(points)
        for a, b, c in faces:
            pa, pb, pc = points[a], points[b], points[c]
            u = (pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2])
            v = (pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2])
            n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
            length = math.sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2])
            lines.append("vn %.4f %.4f %.4f" % (n[0] / length, n[1] / length, n[2] / length))
        lines.append("# faces")
        for index, (a, b, c) in enumerate(faces):
            vn = normal_base + index
            lines.append("f %d/%d/%d %d/%d/%d %d/%d/%d" % (a + base, 1, vn, b + base, 1, vn, c + base, 1, vn))
        base += len(points)
        normal_base += len(faces)
    write_text(path, "\n".join(lines) + "\n")


def renderable(mesh, slots):
    """An inline renderable of one level: one sub-mesh per colour slot, in the mesh's order."""
    return {"lodList": [{"mesh": mesh, "subMeshList": [{"material": "TerrainAsset", "custom": {"color": slot}}
                                                       for slot in slots]}]}


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5)) + (255,)


def shaded(colour, light):
    return tuple(min(255, int(c * light)) for c in colour[:3]) + (255,)


def rock_icon(x, y):
    # A squat boulder, lit from the upper left, on a clear ground.
    cx, cy = 44.0, 52.0
    dx, dy = (x - cx) / 36.0, (y - cy) / 24.0
    if dx * dx + dy * dy > 1.0 or y < 30:
        return (0, 0, 0, 0)
    return shaded(hex_colour("#8a8378"), 1.25 - 0.5 * (dx + dy + 1.0) / 2.0)


def pine_icon(x, y):
    # A trunk under a crown of two tiers.
    if 36 <= x <= 51 and 66 <= y <= 84:
        return hex_colour("#5a4030")
    for top, bottom, half in ((4, 46, 22), (26, 70, 34)):
        if top <= y <= bottom and abs(x - 43.5) <= half * (y - top) / (bottom - top):
            return shaded(hex_colour("#2f5a2a"), 1.3 if x < 44 else 1.0)
    return (0, 0, 0, 0)


# Asset models are in model units, four to a world unit, as the characters and parts are: a tile
# places an asset at its own size with a scale of 0.25, and the game's terrain scripts scatter them
# at about that.
MODEL_UNITS = 4.0


def in_model_units(points):
    return [tuple(c * MODEL_UNITS for c in p) for p in points]


def main():
    # A squat rock, about 3 x 2.4 x 1.6 units with a flat top, one hull; it tilts with the slope.
    rock = in_model_units(ring_points(1.5, -0.3, 8, 0.8) + ring_points(1.1, 0.8, 8, 0.8) + ring_points(0.6, 1.3, 8, 0.8))
    write_obj(os.path.join(TERRAIN, "Collision", "rock.obj"), [("rock", rock)])
    write_render_obj(os.path.join(TERRAIN, "Mesh", "rock.obj"), [("rock", rock)])
    # A tree about 9 units tall: a trunk and a crown, two hulls in one compound.
    trunk = in_model_units(box_points(0.0, 0.0, -0.5, 0.3, 0.3, 5.0))
    crown = in_model_units(ring_points(2.2, 4.0, 8) + ring_points(1.4, 7.0, 8) + [(0.0, 0.0, 8.5)])
    write_obj(os.path.join(TERRAIN, "Collision", "tree.obj"), [("trunk", trunk), ("crown", crown)])
    write_render_obj(os.path.join(TERRAIN, "Mesh", "tree.obj"), [("bark", trunk), ("needles", crown)])
    # Harvestables are placed at a quarter scale.
    bush = ring_points(2.4, 0.0, 8) + ring_points(1.6, 3.2, 8)
    write_obj(os.path.join(TERRAIN, "Collision", "berry_bush.obj"), [("bush", bush)])
    write_render_obj(os.path.join(TERRAIN, "Mesh", "berry_bush.obj"), [("bush", bush)])
    pile = ring_points(2.8, 0.0, 6) + [(0.0, 0.0, 2.4)]
    write_obj(os.path.join(TERRAIN, "Collision", "stone_pile.obj"), [("pile", pile)])
    write_render_obj(os.path.join(TERRAIN, "Mesh", "stone_pile.obj"), [("pile", pile)])

    write_json(os.path.join(TERRAIN, "Database", "assetsets.json"), {
        "assetSetList": [{"assetSet": "$GAME_DATA/Terrain/Database/AssetSets/nature.json", "category": "Nature"}]})
    write_json(os.path.join(TERRAIN, "Database", "AssetSets", "nature.json"), {
        "assetListRenderable": [
            {"uuid": ROCK, "name": "Rock", "slope": "rotate", "col": "$GAME_DATA/Terrain/Collision/rock.obj",
             "physics": {"material": "Stone", "mass": 1200.0}, "defaultColors": {"rock": "#8a8378"},
             "renderable": renderable("$GAME_DATA/Terrain/Mesh/rock.obj", ["rock"])},
            {"uuid": TREE, "name": "Pine", "col": "$GAME_DATA/Terrain/Collision/tree.obj",
             "physics": {"material": "Wood", "mass": 800.0}, "defaultColors": {"bark": "#5a4030", "needles": "#2f5a2a"},
             "renderable": renderable("$GAME_DATA/Terrain/Mesh/tree.obj", ["bark", "needles"])},
        ]})
    write_png(os.path.join(ICONS, ROCK + ".png"), ICON_SIZE, ICON_SIZE, rock_icon)
    write_png(os.path.join(ICONS, TREE + ".png"), ICON_SIZE, ICON_SIZE, pine_icon)
    write_json(os.path.join(TERRAIN, "Database", "harvestables.json"), {
        "harvestableList": [
            {"uuid": BERRY_BUSH, "name": "Berry bush", "debugName": "berry_bush",
             "col": "$GAME_DATA/Terrain/Collision/berry_bush.obj", "defaultColors": {"bush": "#3d7a35"},
             "renderable": renderable("$GAME_DATA/Terrain/Mesh/berry_bush.obj", ["bush"]),
             "script": {"file": "$GAME_DATA/Scripts/game/harvestables/BerryBush.lua", "class": "BerryBush"}},
            {"uuid": STONE_PILE, "name": "Stone pile", "debugName": "stone_pile",
             "col": "$GAME_DATA/Terrain/Collision/stone_pile.obj", "defaultColors": {"pile": "#8f8a80"},
             "renderable": renderable("$GAME_DATA/Terrain/Mesh/stone_pile.obj", ["pile"]),
             "script": {"file": "$GAME_DATA/Scripts/game/harvestables/StonePile.lua", "class": "StonePile"}},
        ]})


if __name__ == "__main__":
    main()
