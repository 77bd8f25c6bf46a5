#!/usr/bin/env python3
"""Writes the models the inventory and container windows turn in their tool tip for each tool:
Data/Character/ToolPreviews/<tool>.obj (a few boxes in the tool's outline, +Y up) and
<tool>.rend (the renderable drawing it with the parts' material and textures), and names each
one as its tool's "previewRenderable" in Character/tool_database.json, leaving every other key
of the tool database as it is.

The paint tool's model is white plastic, so the tint the windows give it shows as it is.

Run from anywhere: python3 data/tools/make_tool_previews.py
Every run writes the same files.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_shape_data import obj_text, write_text  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DATA = os.path.join(ROOT, "Data")
FOLDER = "Character/ToolPreviews"

# name: (texture set, boxes as (centre x, y, z, size x, y, z))
MODELS = {
    "sledgehammer": ("metal", [(0, -0.3, 0, 0.3, 3.0, 0.3), (0, 1.4, 0, 1.6, 0.7, 0.7)]),
    "connect": ("plastic", [(0, -0.2, 0, 0.8, 1.6, 0.5), (0, 0.9, 0, 0.2, 0.8, 0.2), (0, -0.6, 0.35, 0.5, 0.3, 0.2)]),
    "lift": ("metal", [(0, 0.75, 0, 2.5, 0.3, 2.5), (0, 0, 0, 0.4, 1.2, 0.4), (0, -0.75, 0, 1.6, 0.3, 1.6)]),
    "paint": ("plastic", [(0, -0.6, 0, 0.3, 1.6, 0.3), (0, 0.3, 0, 0.2, 0.4, 0.2), (0, 0.7, 0, 1.8, 0.6, 0.6)]),
    "weld": ("metal", [(0, 0.2, 0, 0.6, 0.8, 1.8), (0, 0.2, 1.3, 0.3, 0.3, 0.8), (0, -0.6, -0.3, 0.5, 1.0, 0.5)]),
    "handbook": ("plastic", [(0, 0, 0, 1.6, 2.0, 0.4), (-0.75, 0, 0, 0.15, 2.05, 0.45)]),
    "TapeMeasure": ("plastic", [(0, 0, 0, 1.2, 1.2, 0.6), (0.75, -0.45, 0, 0.5, 0.1, 0.3)]),
    "PelletLauncher": ("metal", [(0, 0.3, 0.3, 0.4, 0.4, 2.4), (0, -0.3, -0.6, 0.4, 1.0, 0.4), (0, 0.3, -0.9, 0.5, 0.6, 0.6)]),
}

# The kinds of the built-in tools, each a key of its definition; a scripted tool goes by its class.
TOOL_KINDS = ["connect", "sledgehammer", "lift", "paint", "handbook", "weld"]


def boxes_obj(name, boxes):
    vertices, faces = [], []
    for cx, cy, cz, sx, sy, sz in boxes:
        hx, hy, hz = sx * 0.5, sy * 0.5, sz * 0.5
        base = len(vertices)
        vertices += [(cx - hx, cy - hy, cz - hz), (cx + hx, cy - hy, cz - hz), (cx + hx, cy + hy, cz - hz),
                     (cx - hx, cy + hy, cz - hz), (cx - hx, cy - hy, cz + hz), (cx + hx, cy - hy, cz + hz),
                     (cx + hx, cy + hy, cz + hz), (cx - hx, cy + hy, cz + hz)]
        for face in [[0, 3, 2, 1], [4, 5, 6, 7], [0, 1, 5, 4], [1, 2, 6, 5], [2, 3, 7, 6], [3, 0, 4, 7]]:
            faces.append([base + i for i in face])
    return obj_text(name, vertices, faces)


def renderable(name, textures):
    return {"lodList": [{
        "mesh": "$GAME_DATA/%s/%s.obj" % (FOLDER, name),
        "subMeshList": [{
            "textureList": ["$GAME_DATA/Objects/Textures/Parts/%s_%s.png" % (textures, kind) for kind in ("dif", "asg", "nor")],
            "material": "DifAsgNor",
        }],
    }]}


def tool_name(definition):
    if "script" in definition:
        return definition["script"].get("class", "")
    for kind in TOOL_KINDS:
        if kind in definition:
            return kind
    return ""


def main():
    database_path = os.path.join(DATA, "Character", "tool_database.json")
    with open(database_path, encoding="utf-8") as f:
        database = json.load(f)
    names = [tool_name(tool) for tool in database["toolList"]]
    missing = [name for name in names if name not in MODELS]
    if missing:
        sys.exit("tools without a preview model: %s" % missing)
    for name, (textures, boxes) in MODELS.items():
        write_text(os.path.join(DATA, FOLDER, name + ".obj"), boxes_obj(name, boxes))
        write_text(os.path.join(DATA, FOLDER, name + ".rend"), json.dumps(renderable(name, textures), indent=2) + "\n")
    for tool, name in zip(database["toolList"], names):
        tool["previewRenderable"] = "$GAME_DATA/%s/%s.rend" % (FOLDER, name)
    write_text(database_path, json.dumps(database, indent=2) + "\n")
    print("%d tool previews" % len(names))


if __name__ == "__main__":
    main()
