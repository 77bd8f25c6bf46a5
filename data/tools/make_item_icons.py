#!/usr/bin/env python3
"""Draws the item icons of the inventory and container windows.

Data/Gui/Skins/ItemIcons.png: one 64 x 64 icon per item, 16 to a row, in this order: the blocks
of Objects/Database/basicmaterials.json, the parts of every file in Objects/Database/ShapeSets
(sorted by file name, then in file order), then those of the survival folder's shape sets, the
tools of Character/tool_database.json.

Data/Gui/ItemIconResources.xml: the image set "ItemIconsSet0" with the group "ItemIcons", one
index per item named by its uuid in lower case.

A block is a cube showing its own picture and a part is its own mesh in its own colours, both
drawn by icon_renderer.py seen from the front right and above; a tool is a yellow sign of what it
does.

Run from anywhere: python3 data/tools/make_item_icons.py
Every run writes the same files.
"""
import glob
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import icon_renderer  # noqa: E402
from make_gui_images import write_png  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DATA = os.path.join(ROOT, "Data")
SIZE = 64
PER_ROW = 16
SAMPLES = 3

TOOL = (0xFF, 0xD5, 0x04)


def shade(colour, factor):
    return tuple(max(0, min(255, int(round(c * factor)))) for c in colour)


def hex_colour(text):
    text = (text or "ffffff").lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def inside(polygon, x, y):
    hit = False
    for i in range(len(polygon)):
        (x1, y1), (x2, y2) = polygon[i], polygon[i - 1]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            hit = not hit
    return hit


class Icon:
    """Shapes drawn in order, later ones over earlier ones; each pixel is sampled SAMPLES^2 times."""

    def __init__(self):
        self.shapes = []

    def polygon(self, points, colour):
        self.shapes.append((lambda x, y, p=points: inside(p, x, y), colour))

    def circle(self, cx, cy, r, colour):
        self.shapes.append((lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour))

    def ellipse(self, cx, cy, rx, ry, colour):
        self.shapes.append((lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0, colour))

    def line(self, x1, y1, x2, y2, width, colour):
        dx, dy = x2 - x1, y2 - y1
        length = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x1 + nx, y1 + ny), (x2 + nx, y2 + ny), (x2 - nx, y2 - ny), (x1 - nx, y1 - ny)], colour)

    def pixel(self, px, py):
        total = [0, 0, 0, 0]
        for sy in range(SAMPLES):
            for sx in range(SAMPLES):
                x = px + (sx + 0.5) / SAMPLES
                y = py + (sy + 0.5) / SAMPLES
                colour = None
                for test, c in self.shapes:
                    if test(x, y):
                        colour = c
                if colour is not None:
                    for i in range(3):
                        total[i] += colour[i]
                    total[3] += 255
        n = SAMPLES * SAMPLES
        alpha = total[3] // n
        if alpha == 0:
            return (0, 0, 0, 0)
        covered = total[3] // 255
        return tuple(total[i] // covered for i in range(3)) + (alpha,)


def data_path(text):
    """A data path with its folder variable expanded."""
    for variable, folder in (("$GAME_DATA", DATA), ("$SURVIVAL_DATA", os.path.join(ROOT, "Survival"))):
        if text.startswith(variable):
            return folder + text[len(variable):]
    raise ValueError("no data folder for %s" % text)


def block_icon(block):
    # The block's picture is grey detail that its colour tints, as in play.
    colour = block["color"]
    tint = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
    return icon_renderer.render(icon_renderer.cube_triangles(icon_renderer.Texture(data_path(block["dif"])), tint=tint),
                                SIZE)


def part_icon(part):
    lod = part["renderable"]["lodList"][0]
    with open(data_path(lod["mesh"])) as f:
        mesh = f.read()
    textures = lod["subMeshList"][0].get("textureList", [])
    texture = icon_renderer.Texture(data_path(textures[0])) if textures else None
    tint = hex_colour(part.get("color"))
    # The model's up is its y axis, its front its z axis: the icon shows it standing.
    return icon_renderer.render(icon_renderer.mesh_triangles(mesh, texture, tint), SIZE)


def tool_icon(kind):
    icon = Icon()
    dark = shade(TOOL, 0.6)
    if kind == "connect":
        icon.line(16, 46, 48, 18, 5, dark)
        icon.circle(16, 46, 9, TOOL)
        icon.circle(48, 18, 9, TOOL)
    elif kind == "sledgehammer":
        icon.line(22, 52, 42, 22, 6, dark)
        icon.polygon([(26, 10), (54, 26), (46, 38), (18, 22)], TOOL)
    elif kind == "lift":
        icon.polygon([(32, 8), (52, 30), (40, 30), (40, 52), (24, 52), (24, 30), (12, 30)], TOOL)
    elif kind == "paint":
        icon.line(20, 50, 40, 24, 6, dark)
        icon.polygon([(36, 14), (54, 14), (54, 32), (42, 32)], TOOL)
    elif kind == "weld":
        icon.polygon([(36, 6), (18, 36), (30, 36), (24, 58), (46, 26), (34, 26), (42, 6)], TOOL)
    elif kind == "handbook":
        icon.polygon([(14, 12), (32, 18), (32, 54), (14, 48)], TOOL)
        icon.polygon([(32, 18), (50, 12), (50, 48), (32, 54)], shade(TOOL, 0.8))
    else:
        icon.polygon([(32, 8), (56, 32), (32, 56), (8, 32)], TOOL)
        icon.circle(32, 32, 8, dark)
    return icon


def items():
    """(uuid, Icon) in atlas order."""
    out = []
    with open(os.path.join(DATA, "Objects", "Database", "basicmaterials.json")) as f:
        for block in json.load(f).get("blockList", []):
            out.append((block["uuid"], block_icon(block)))
    # The survival folder's shapes load as the game's own, so their icons are in the same set.
    sets = sorted(glob.glob(os.path.join(DATA, "Objects", "Database", "ShapeSets", "*.json")))
    sets += sorted(glob.glob(os.path.join(ROOT, "Survival", "Objects", "Database", "ShapeSets", "*.json")))
    for path in sets:
        with open(path) as f:
            parts = json.load(f).get("partList", [])
        for part in parts:
            out.append((part["uuid"], part_icon(part)))
    with open(os.path.join(DATA, "Character", "tool_database.json")) as f:
        for tool in json.load(f).get("toolList", []):
            kind = next((k for k in tool.keys() if k != "uuid"), "")
            out.append((tool["uuid"], tool_icon(kind)))
    return out


def main():
    entries = items()
    rows = (len(entries) + PER_ROW - 1) // PER_ROW
    width, height = PER_ROW * SIZE, rows * SIZE
    cache = {}

    def pixel(x, y):
        index = (y // SIZE) * PER_ROW + x // SIZE
        if index >= len(entries):
            return (0, 0, 0, 0)
        key = (index, x % SIZE, y % SIZE)
        if key not in cache:
            cache[key] = entries[index][1].pixel(x % SIZE, y % SIZE)
        return cache[key]

    write_png(os.path.join(DATA, "Gui", "Skins", "ItemIcons.png"), width, height, pixel)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- Written by data/tools/make_item_icons.py: the item icons, each named by its item's uuid. -->",
             '<MyGUI type="Resource" version="1.1">',
             '    <Resource type="ResourceImageSet" name="ItemIconsSet0">',
             '        <Group name="ItemIcons" texture="ItemIcons.png" size="%d %d">' % (SIZE, SIZE)]
    for i, (uuid, _) in enumerate(entries):
        lines.append('            <Index name="%s">' % uuid.lower())
        lines.append('                <Frame point="%d %d"/>' % ((i % PER_ROW) * SIZE, (i // PER_ROW) * SIZE))
        lines.append("            </Index>")
    lines += ["        </Group>", "    </Resource>", "</MyGUI>", ""]
    with open(os.path.join(DATA, "Gui", "ItemIconResources.xml"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
