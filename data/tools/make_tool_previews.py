#!/usr/bin/env python3
"""Writes the models the inventory and container windows turn in their tool tip for each tool:
Data/Character/ToolPreviews/<tool>.obj (a few boxes and cylinders in the tool's outline, +Y up,
each face sampling one swatch of the parts' palette, as the parts' models do) and <tool>.rend
(the renderable drawing it with the parts' material and palette textures), and names each one as
its tool's "previewRenderable" in Character/tool_database.json, leaving every other key of the
tool database as it is.

The paint tool's roller is white, so the tint the windows give it shows as it is; no other tool
uses a colour near that tint.

Run from anywhere: python3 data/tools/make_tool_previews.py
Every run writes the same files.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_shape_data import PART_TEXTURES, write_text  # noqa: E402
from part_models import (BLACK, BLACK_METAL, BLUE, BRASS, CHROME, COPPER, DARK_RED, DARK_STEEL,  # noqa: E402
                         GREEN, ORANGE, PAPER, RED, STEEL, WHITE, WOOD, YELLOW, Model)

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DATA = os.path.join(ROOT, "Data")
FOLDER = "Character/ToolPreviews"


def sledgehammer():
    m = Model()
    m.box((0, -0.3, 0), (0.3, 3.0, 0.3), WOOD).box((0, -1.5, 0), (0.36, 0.6, 0.36), BLACK)
    m.box((0, 1.4, 0), (1.6, 0.7, 0.7), DARK_STEEL)
    for x in (-0.84, 0.84):
        m.box((x, 1.4, 0), (0.08, 0.6, 0.6), CHROME)
    return m


def connect():
    m = Model()
    m.box((0, -0.2, 0), (0.8, 1.6, 0.5), BLUE).box((0, -0.6, 0.3), (0.5, 0.3, 0.12), RED)
    m.cylinder((0, 0.9, 0), 1, 0.8, 0.1, COPPER, 8).box((0, 0.65, 0), (0.4, 0.3, 0.4), BLACK)
    return m


def lift():
    m = Model()
    m.box((0, 0.75, 0), (2.5, 0.3, 2.5), YELLOW)
    m.cylinder((0, 0, 0), 1, 1.2, 0.2, CHROME, 12)
    m.box((0, -0.75, 0), (1.6, 0.3, 1.6), DARK_STEEL)
    return m


def paint():
    m = Model()
    m.box((0, -0.6, 0), (0.3, 1.6, 0.3), BLACK).box((0, 0.3, 0), (0.2, 0.4, 0.2), CHROME)
    m.cylinder((0, 0.7, 0), 0, 1.8, 0.3, WHITE, 12)
    return m


def weld():
    m = Model()
    m.box((0, 0.2, 0), (0.6, 0.8, 1.8), ORANGE).box((0, 0.62, -0.2), (0.4, 0.04, 0.8), BLACK_METAL)
    m.cylinder((0, 0.2, 1.3), 2, 0.8, 0.15, COPPER, 10)
    m.box((0, -0.6, -0.3), (0.5, 1.0, 0.5), BLACK)
    return m


def handbook():
    m = Model()
    m.box((0.03, 0, 0), (1.5, 1.9, 0.3), PAPER)
    for z in (-0.18, 0.18):
        m.box((0, 0, z), (1.6, 2.0, 0.05), RED)
    m.box((-0.75, 0, 0), (0.15, 2.05, 0.45), DARK_RED)
    return m


def tape_measure():
    m = Model()
    m.box((0, 0, 0), (1.2, 1.2, 0.6), YELLOW).cylinder((0, 0, 0.31), 2, 0.04, 0.3, BLACK, 12)
    m.box((0.75, -0.45, 0), (0.5, 0.1, 0.3), STEEL).box((1.0, -0.4, 0), (0.04, 0.2, 0.3), BRASS)
    return m


def pellet_launcher():
    m = Model()
    m.cylinder((0, 0.3, 0.3), 2, 2.4, 0.2, DARK_STEEL, 10)
    m.box((0, 0.3, -0.9), (0.5, 0.6, 0.6), GREEN)
    m.box((0, -0.3, -0.6), (0.4, 1.0, 0.4), WOOD)
    return m


MODELS = {
    "sledgehammer": sledgehammer,
    "connect": connect,
    "lift": lift,
    "paint": paint,
    "weld": weld,
    "handbook": handbook,
    "TapeMeasure": tape_measure,
    "PelletLauncher": pellet_launcher,
}

# The kinds of the built-in tools, each a key of its definition; a scripted tool goes by its class.
TOOL_KINDS = ["connect", "sledgehammer", "lift", "paint", "handbook", "weld"]


def renderable(name):
    textures = "$GAME_DATA/Objects/Textures/Parts/%s" % PART_TEXTURES
    return {"lodList": [{
        "mesh": "$GAME_DATA/%s/%s.obj" % (FOLDER, name),
        "subMeshList": [{
            "textureList": [textures + "_dif.png", textures + "_asg.png", textures + "_nor.png"],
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
    for name, model in MODELS.items():
        write_text(os.path.join(DATA, FOLDER, name + ".obj"), model().obj(name))
        write_text(os.path.join(DATA, FOLDER, name + ".rend"), json.dumps(renderable(name), indent=2) + "\n")
    for tool, name in zip(database["toolList"], names):
        tool["previewRenderable"] = "$GAME_DATA/%s/%s.rend" % (FOLDER, name)
    write_text(database_path, json.dumps(database, indent=2) + "\n")
    print("%d tool previews" % len(names))


if __name__ == "__main__":
    main()
