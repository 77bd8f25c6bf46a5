#!/usr/bin/env python3
"""Writes terrain tiles (".tile", version 5) and the survival world's patch database, plus the
small tiles the tests and the tile reader's fuzz corpus read.

Beside each game tile goes its icon "<tile uuid>.png" (220 x 150, opaque, as the tile editor saves
one): the tile seen from above in its vertex colours, shaded by slope so that hills show.

Run from anywhere: python3 data/tools/make_tiles.py
Every run writes the same bytes: the contents are functions of the cell and sample positions.

Tile layout (little-endian):
  u32 magic "TILE", u32 version
  version >= 3: 16-byte tile uuid, u64 creator id, u32 width, u32 height (cells)
  version >= 4: u32 cell header table offset, u32 cell header size (164), 12 unused bytes
  version <= 2: u32 width, u32 height right after the version
  cell headers (164 bytes each, row-major with rows along y), then the LZ4 blocks they point at.
"""
import json
import math
import os
import struct
import sys
import uuid as uuidlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_gui_images import write_png  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
REPO = os.path.dirname(ROOT)
GAME = os.path.join(ROOT, "Data")
SURVIVAL = os.path.join(ROOT, "Survival")
FIXTURES = os.path.join(REPO, "tests", "fixtures", "tiles")
CORPUS = os.path.join(REPO, "fuzz", "corpus", "tile_reader")

MAGIC = 0x454C4954
CELL_HEADER_SIZE = 164
BORDERLESS_VERSION = 1000000
CLUTTER_SAMPLES = 128

# Asset kinds of the game's asset set (Terrain/Database/AssetSets/nature.json).
ROCK = "4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21"
PINE = "b8d2c61a-3e4f-4a7b-9c05-1d6e8f2a4b93"
# A block of the basic shape set, for the tile creation.
PLANK_BLOCK = "737681c5-7e30-4edd-a0bd-45fcdaf2fe02"
TILE_CREATION = "tile_signpost.blueprint"

# ---------------------------------------------------------------------------------------------
# LZ4 block format


def lz4_compress(src):
    """A greedy LZ4 block compressor. Keeps the format's end rules: the last match starts at
    least 12 bytes before the end and the last 5 bytes are literals."""
    src = bytes(src)
    n = len(src)
    out = bytearray()
    table = {}
    anchor = 0
    i = 0

    def length_bytes(value):
        while value >= 255:
            out.append(255)
            value -= 255
        out.append(value)

    def emit(literals, offset, match_length):
        lit = len(literals)
        token = (min(lit, 15) << 4) | (min(match_length - 4, 15) if offset else 0)
        out.append(token)
        if lit >= 15:
            length_bytes(lit - 15)
        out.extend(literals)
        if offset:
            out.extend(struct.pack("<H", offset))
            if match_length - 4 >= 15:
                length_bytes(match_length - 4 - 15)

    while i + 12 <= n:
        key = src[i:i + 4]
        candidate = table.get(key)
        table[key] = i
        if candidate is not None and i - candidate <= 65535:
            length = 4
            while i + length < n - 5 and src[candidate + length] == src[i + length]:
                length += 1
            emit(src[anchor:i], i - candidate, length)
            i += length
            anchor = i
            if i - 2 >= 0:
                table[src[i - 2:i + 2]] = i - 2
        else:
            i += 1
    emit(src[anchor:], 0, 0)
    return bytes(out)


# ---------------------------------------------------------------------------------------------
# Writer


class Cell:
    """The contents of one tile cell. The functions take the position inside the tile in world
    units (px, py in 0 .. width * 64) and the level."""

    def __init__(self):
        self.height = lambda px, py, level: 0.0
        self.color = lambda px, py, level: 0xFFFFFFFF
        self.material = lambda px, py, level: (0x000000FF, 0)
        self.clutter_table = []  # (local index, uuid text)
        self.clutter = lambda sx, sy: 0xFF  # local index per half-unit sample of the tile
        self.assets = [[], [], [], []]  # per detail level: dicts pos, rot, scale, uuid, colors
        self.creations = []  # dicts pos, rot, name


def uuid_bytes(text):
    return uuidlib.UUID(text).bytes


def mip_section(cell, cx, cy, level, borderless):
    scale = 1 << level
    spacing = 2 * scale
    side = 32 // scale + 1
    material_side = 64 // scale + 1
    stored = side - 1 if borderless else side
    stored_material = material_side - 1 if borderless else material_side
    out = bytearray()
    for gy in range(stored):
        for gx in range(stored):
            px, py = cx * 64 + gx * spacing, cy * 64 + gy * spacing
            out += struct.pack("<fI", cell.height(px, py, level), cell.color(px, py, level) & 0xFFFFFFFF)
    for gy in range(stored_material):
        for gx in range(stored_material):
            px, py = cx * 64 + gx * scale, cy * 64 + gy * scale
            first, second = cell.material(px, py, level)
            out += struct.pack("<II", first & 0xFFFFFFFF, second & 0xFFFFFFFF)
    return bytes(out)


def clutter_section(cell, cx, cy):
    out = bytearray([len(cell.clutter_table)])
    for local, text in cell.clutter_table:
        out.append(local)
        out += uuid_bytes(text)
    for sy in range(CLUTTER_SAMPLES):
        for sx in range(CLUTTER_SAMPLES):
            out.append(cell.clutter(cx * CLUTTER_SAMPLES + sx, cy * CLUTTER_SAMPLES + sy) & 0xFF)
    return bytes(out)


def asset_section(records):
    out = bytearray()
    for r in records:
        out += struct.pack("<3f", *r["pos"])
        out += struct.pack("<4f", *r.get("rot", (0.0, 0.0, 0.0, 1.0)))
        out += struct.pack("<f", r.get("scale", 1.0))
        out += bytes(8)
        out += uuid_bytes(r["uuid"])
        colors = r.get("colors", [])
        out.append(len(colors))
        for name, color in colors:
            encoded = name.encode("utf-8")
            out.append(len(encoded))
            out += encoded
            out += struct.pack("<I", color)
    return bytes(out)


def on_ground(cell, cx, cy, records):
    """The records with "ground" set stand on the cell's ground: their height is taken as above it,
    where the ground's triangles between the samples lie."""
    placed = []
    for r in records:
        if r.get("ground"):
            x, y, z = r["pos"]
            r = dict(r, pos=(x, y, z + ground_height(cell, cx * 64 + x, cy * 64 + y)))
        placed.append(r)
    return placed


def ground_height(cell, px, py):
    """The height of the level-0 surface at a point: samples 2 units apart, each square split into
    two triangles as the ground's mesh splits it."""
    x0, y0 = math.floor(px / 2) * 2, math.floor(py / 2) * 2
    fx, fy = (px - x0) / 2, (py - y0) / 2
    a, b = cell.height(x0, y0, 0), cell.height(x0 + 2, y0, 0)
    d, e = cell.height(x0, y0 + 2, 0), cell.height(x0 + 2, y0 + 2, 0)
    if abs(b - d) > abs(a - e):  # split along a-e
        return a + fx * (b - a) + fy * (e - b) if fx >= fy else a + fx * (e - d) + fy * (d - a)
    # split along b-d
    return a + fx * (b - a) + fy * (d - a) if fx + fy <= 1 else e + (1 - fx) * (d - e) + (1 - fy) * (b - e)


def creation_section(records):
    out = bytearray()
    for r in records:
        out += struct.pack("<3f", *r["pos"])
        out += struct.pack("<4f", *r.get("rot", (0.0, 0.0, 0.0, 1.0)))
        encoded = r["name"].encode("utf-8")
        out.append(len(encoded))
        out += encoded
    return bytes(out)


def tile_bytes(width, height, cell_at, version=5, tile_uuid="00000000-0000-4000-8000-000000000000",
               creator_id=0):
    """cell_at(cx, cy) -> Cell, for cells of the tile."""
    if version <= 2:
        return struct.pack("<IIII", MAGIC, version, width, height)
    borderless = version > BORDERLESS_VERSION
    table_offset = 8 + 52
    data = bytearray()
    blocks_start = table_offset + width * height * CELL_HEADER_SIZE
    headers = bytearray()

    def add(raw):
        packed = lz4_compress(raw)
        offset = blocks_start + len(data)
        data.extend(packed)
        return offset, len(packed), len(raw)

    for cy in range(height):
        for cx in range(width):
            cell = cell_at(cx, cy)
            mips = [add(mip_section(cell, cx, cy, level, borderless)) for level in range(6)]
            clutter = add(clutter_section(cell, cx, cy)) if version < BORDERLESS_VERSION else (0, 0, 0)
            assets = [add(asset_section(on_ground(cell, cx, cy, cell.assets[i]))) if cell.assets[i] else (0, 0, 0)
                      for i in range(4)]
            creations = add(creation_section(cell.creations)) if cell.creations else (0, 0, 0)
            h = bytearray()
            h += struct.pack("<6I", *[m[0] for m in mips])
            h += struct.pack("<6I", *[m[1] for m in mips])
            h += struct.pack("<6I", *[m[2] for m in mips])
            h += struct.pack("<3I", *clutter)
            h += struct.pack("<4I", *[len(cell.assets[i]) for i in range(4)])
            h += struct.pack("<4I", *[a[0] for a in assets])
            h += struct.pack("<4I", *[a[1] for a in assets])
            h += struct.pack("<4I", *[a[2] for a in assets])
            h += struct.pack("<I", len(cell.creations))
            h += struct.pack("<3I", *creations)
            assert len(h) == CELL_HEADER_SIZE
            headers += h
    out = bytearray(struct.pack("<II", MAGIC, version))
    out += uuid_bytes(tile_uuid)
    out += struct.pack("<QIIII", creator_id, width, height, table_offset, CELL_HEADER_SIZE)
    out += bytes(12)
    assert len(out) == table_offset
    out += headers
    out += data
    return bytes(out)


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def write_json(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write(json.dumps(value, indent=2) + "\n")


def rgba(r, g, b, a=255):
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | (a & 0xFF) << 24


def weights(*w):
    w = list(w) + [0] * (8 - len(w))
    w = [max(0, min(255, int(v))) for v in w]
    return (w[0] | w[1] << 8 | w[2] << 16 | w[3] << 24, w[4] | w[5] << 8 | w[6] << 16 | w[7] << 24)


def quarter(value):
    """Heights on a 1/16-unit step, so that the grids compress."""
    return round(value * 16.0) / 16.0


ICON_WIDTH, ICON_HEIGHT = 220, 150
# Light from the north-west and above; flat ground keeps its own colour. The game's hills rise a
# few units over a tile, too gently to read from above unless their slopes are made steeper.
LIGHT = (-0.5, 0.5, 0.7071068)
ICON_RELIEF = 3.0


def icon_pixel(cells, cell_at):
    """The tile from above, north up, stretched over the icon: the vertex colour at each point,
    darker on slopes turned from the light and lighter on those facing it."""
    span = 64.0 * cells
    cache = {}

    def cell(px, py):
        key = (min(cells - 1, int(px // 64)), min(cells - 1, int(py // 64)))
        if key not in cache:
            cache[key] = cell_at(*key)
        return cache[key]

    def height(px, py):
        px, py = max(0.0, min(span, px)), max(0.0, min(span, py))
        return cell(px, py).height(px, py, 0)

    def pixel(x, y):
        px = (x + 0.5) * span / ICON_WIDTH
        py = span - (y + 0.5) * span / ICON_HEIGHT
        step = 2.0
        dx = ICON_RELIEF * (height(px + step, py) - height(px - step, py)) / (2 * step)
        dy = ICON_RELIEF * (height(px, py + step) - height(px, py - step)) / (2 * step)
        length = math.sqrt(dx * dx + dy * dy + 1.0)
        facing = (-dx * LIGHT[0] - dy * LIGHT[1] + LIGHT[2]) / length
        shade = max(0.35, min(1.3, 0.3 + 0.7 * facing / LIGHT[2]))
        color = cell(px, py).color(px, py, 0)
        return tuple(max(0, min(255, int((color >> shift & 0xFF) * shade + 0.5))) for shift in (0, 8, 16)) + (255,)

    return pixel


# ---------------------------------------------------------------------------------------------
# The game's tiles: the survival world's island, its desert rings and its barrier


def edge_window(u):
    """0 at both edges of [0, 1], 1 in the middle: tile edges stay at height 0 so that any two
    tiles meet without a step."""
    return math.sin(math.pi * max(0.0, min(1.0, u)))


def hills_cell(size_cells, seed, assets=None, creations=None):
    span = 64.0 * size_cells

    def height(px, py, level):
        u, v = px / span, py / span
        bump = math.sin(u * math.pi * (1 + seed % 3)) * math.cos(v * math.pi * (2 + seed % 2)) * 2.0 + 3.0
        return quarter(bump * edge_window(u) * edge_window(v))

    def color(px, py, level):
        h = height(px, py, level)
        return rgba(70 + int(h * 6), 120 + int(h * 5), 50, 255)

    def material(px, py, level):
        h = height(px, py, level)
        grass = 160 + int(h * 15)
        return weights(0, grass, 255 - grass)

    cell = Cell()
    cell.height, cell.color, cell.material = height, color, material
    if assets:
        cell.assets = assets
    if creations:
        cell.creations = creations
    return cell


def dunes_cell(seed):
    def height(px, py, level):
        u, v = px / 64.0, py / 64.0
        return quarter((1.5 + math.sin(u * math.pi * 2 + seed) * 0.5) * edge_window(u) * edge_window(v))

    cell = Cell()
    cell.height = height
    cell.color = lambda px, py, level: rgba(235, 190, 120)
    cell.material = lambda px, py, level: weights(255)
    return cell


def flat_cell(color, material, level_height=0.0):
    cell = Cell()
    cell.height = lambda px, py, level: level_height
    cell.color = lambda px, py, level: color
    cell.material = lambda px, py, level: material
    return cell


WALL = 40.0


def barrier_cell(sides):
    """Rises from the desert to the unreachable plateau towards each named side."""

    def ramp(px, py):
        u, v = px / 64.0, py / 64.0
        rises = []
        if "S" in sides:
            rises.append(1.0 - v)
        if "N" in sides:
            rises.append(v)
        if "W" in sides:
            rises.append(1.0 - u)
        if "E" in sides:
            rises.append(u)
        return max(rises)

    cell = Cell()
    cell.height = lambda px, py, level: quarter(WALL * ramp(px, py) ** 2)
    cell.color = lambda px, py, level: rgba(150, 130, 110)
    cell.material = lambda px, py, level: weights(255 - int(200 * ramp(px, py)), 0, 0, int(200 * ramp(px, py)))
    return cell


def game_tiles():
    # Asset models are four model units to a unit: a scale of 0.25 places one at its own size, as
    # the tile editor places them; `size` is relative to that.
    rock = lambda x, y, size=1.0: {"pos": (x, y, 0.0), "scale": 0.25 * size, "uuid": ROCK, "ground": True}
    pine = lambda x, y: {"pos": (x, y, 0.0), "scale": 0.25, "uuid": PINE, "rot": (0.0, 0.0, 0.3826834, 0.9238795),
                         "ground": True}
    tiles = {
        "normal": [
            ("normal_meadow.tile", 1, lambda cx, cy: hills_cell(1, 1, assets=[[rock(12.0, 40.0, 0.6)], [pine(30.0, 20.0)],
                                                                              [rock(48.0, 14.0, 1.4)], []])),
            ("normal_signpost.tile", 1, lambda cx, cy: hills_cell(1, 2, assets=[[], [pine(50.0, 50.0)], [], []],
                                                                  creations=[{"pos": (20.0, 20.0, 4.0),
                                                                              "name": TILE_CREATION}])),
            ("normal_ridge.tile", 2, lambda cx, cy: hills_cell(2, 3, assets=[[], [pine(10.0 + 20 * cx, 30.0)],
                                                                             [rock(32.0, 32.0, 1.0)], []])),
        ],
        "desertFade": [
            ("desertfade_plain.tile", 1, lambda cx, cy: flat_cell(rgba(180, 170, 100), weights(120, 135))),
        ],
        "desert": [
            ("desert_dunes_a.tile", 1, lambda cx, cy: dunes_cell(0)),
            ("desert_dunes_b.tile", 1, lambda cx, cy: dunes_cell(2)),
        ],
        "unreachable": [
            ("unreachable_plateau.tile", 1, lambda cx, cy: flat_cell(rgba(140, 125, 105), weights(55, 0, 0, 200), WALL)),
        ],
    }
    for sides in ["S", "N", "W", "E", "SW", "SE", "NW", "NE"]:
        tiles["barrier" + sides] = [("barrier_%s.tile" % sides.lower(), 1, lambda cx, cy, s=sides: barrier_cell(s))]

    database = {}
    for kind, entries in tiles.items():
        database[kind] = []
        for index, (name, cells, cell_at) in enumerate(entries):
            tile_uuid = str(uuidlib.uuid5(uuidlib.NAMESPACE_URL, "vandrel-tile:" + name))
            write_bytes(os.path.join(GAME, "Terrain", "Tiles", name), tile_bytes(cells, cells, cell_at, tile_uuid=tile_uuid))
            write_icon(tile_uuid, cells, cell_at)
            database[kind].append({"name": name, "size": 64 * cells})
    write_json(os.path.join(GAME, "Terrain", "Database", "alphaterrain.json"), database)
    write_blueprint()
    write_menu_tile(rock, pine)


MENU_TILE_CELLS = 4


def menu_cell(rock, pine):
    """The menu's meadow: low rolling ground, level round the middle where the character stands,
    with trees and rocks behind it as the camera sees it. The tile stands alone, so its edges need
    not meet another: they rise to a rim that hides where the ground ends."""
    span = 64.0 * MENU_TILE_CELLS

    def height(px, py, level):
        u, v = px / span, py / span
        d = math.hypot(u - 0.5, v - 0.5)
        roll = math.sin(u * math.pi * 3.0) * math.cos(v * math.pi * 2.0) * 1.5 * min(1.0, d * 5.0)
        return quarter(2.5 + roll + 80.0 * max(0.0, d - 0.2) ** 2)

    def color(px, py, level):
        h = height(px, py, level)
        return rgba(62 + int(h * 5), 118 + int(h * 4), 46, 255)

    def material(px, py, level):
        grass = 190 + int(height(px, py, level) * 4)
        return weights(0, min(grass, 255), 255 - min(grass, 255))

    props = {
        (2, 2): [[rock(6.0, 10.0, 0.5)], [pine(14.0, 22.0), pine(30.0, 8.0)], [pine(40.0, 40.0)], []],
        (1, 2): [[], [pine(52.0, 30.0)], [rock(44.0, 12.0, 1.2)], []],
        (2, 1): [[], [pine(24.0, 52.0)], [rock(50.0, 36.0, 0.8)], []],
        (1, 1): [[], [], [rock(20.0, 20.0, 1.0)], []],
    }

    def cell_at(cx, cy):
        cell = Cell()
        cell.height, cell.color, cell.material = height, color, material
        cell.assets = props.get((cx, cy), [[], [], [], []])
        return cell

    return cell_at, height


def write_menu_tile(rock, pine):
    cell_at, height = menu_cell(rock, pine)
    tile_uuid = str(uuidlib.uuid5(uuidlib.NAMESPACE_URL, "vandrel-tile:menu.tile"))
    write_bytes(os.path.join(GAME, "Terrain", "Tiles", "menu.tile"),
                tile_bytes(MENU_TILE_CELLS, MENU_TILE_CELLS, cell_at, tile_uuid=tile_uuid))
    write_icon(tile_uuid, MENU_TILE_CELLS, cell_at)


def write_icon(tile_uuid, cells, cell_at):
    write_png(os.path.join(GAME, "Terrain", "Tiles", tile_uuid + ".png"), ICON_WIDTH, ICON_HEIGHT,
              icon_pixel(cells, cell_at))


def write_blueprint():
    """The creation a tile places: a small signpost of planks."""
    childs = [{"shapeId": PLANK_BLOCK, "pos": {"x": 0, "y": 0, "z": 0}, "xaxis": 1, "zaxis": 3,
               "color": "8f6b3e", "bounds": {"x": 1, "y": 1, "z": 12}}]
    childs.append({"shapeId": PLANK_BLOCK, "pos": {"x": -4, "y": 0, "z": 12}, "xaxis": 1, "zaxis": 3,
                   "color": "c9a66b", "bounds": {"x": 9, "y": 1, "z": 3}})
    write_json(os.path.join(SURVIVAL, "LocalBlueprints", TILE_CREATION), {"version": 3, "bodies": [{"childs": childs}]})


# ---------------------------------------------------------------------------------------------
# Test fixtures: every sample tells where it came from


CLUTTER_A = "6a1f0c3e-2b4d-4e8f-9a7c-5d3e1f2a4b6c"
CLUTTER_B = "1c2d3e4f-5a6b-4c7d-8e9f-0a1b2c3d4e5f"
CLUTTER_UNKNOWN = "9f8e7d6c-5b4a-4938-8271-605f4e3d2c1b"
ASSET_A = "aa000000-0000-4000-8000-000000000001"
ASSET_B = "aa000000-0000-4000-8000-000000000002"
ASSET_C = "aa000000-0000-4000-8000-000000000003"
FIXTURE_UUID = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f0"
FIXTURE_CREATOR = 0x0123456789ABCDEF


def probe_cell(cx, cy):
    """Height = level * 10000 + cx * 1000 + cy * 500 + row * 34 + column (exact in a float), and
    colour and material bytes that spell out the sample's place."""
    cell = Cell()

    def grid(px, py, level, spacing):
        return (px - cx * 64) // spacing, (py - cy * 64) // spacing

    def height(px, py, level):
        gx, gy = grid(px, py, level, 2 << level)
        return float(level * 10000 + cx * 1000 + cy * 500 + gy * 34 + gx)

    def color(px, py, level):
        gx, gy = grid(px, py, level, 2 << level)
        return rgba(gx, gy, level, 0x80 + cx + 4 * cy)

    def material(px, py, level):
        gx, gy = grid(px, py, level, 1 << level)
        return gx | gy << 8 | level << 16 | 0x11 << 24, cx | cy << 8 | 0x22 << 24

    cell.height, cell.color, cell.material = height, color, material
    cell.clutter_table = [(0, CLUTTER_A), (1, CLUTTER_B), (5, CLUTTER_UNKNOWN)]

    def clutter(sx, sy):
        lx, ly = sx - cx * CLUTTER_SAMPLES, sy - cy * CLUTTER_SAMPLES
        if (lx, ly) == (127, 127):
            return 7  # no table entry
        return [0, 1, 0xFF, 5][(lx + ly) % 4]

    cell.clutter = clutter
    cell.assets = [
        [{"pos": (1.0 + cx, 2.0, 3.0), "rot": (0.0, 0.0, 0.0, 1.0), "scale": 1.5, "uuid": ASSET_A,
          "colors": [("rock", 0x11223344)]}],
        [],
        [{"pos": (10.0, 20.0, 0.5), "rot": (0.0, 0.0, 0.7071068, 0.7071068), "scale": 2.0, "uuid": ASSET_B,
          "colors": [("bark", 0x01010101), ("leaves", 0x02020202), ("bark", 0x03030303)]},
         {"pos": (11.0, 21.0, 0.0), "uuid": ASSET_C}],
        [{"pos": (63.5, 0.0, 0.0), "uuid": ASSET_A}],
    ]
    cell.creations = [{"pos": (5.0, 6.0, 7.0), "rot": (0.0, 0.0, 1.0, 0.0), "name": "house.blueprint"},
                      {"pos": (8.0, 9.0, 10.0), "name": "village/hut.blueprint"}]
    return cell


def constant_cell(number):
    """All heights `number`, colour grey `number`, material 0 weight `number`: the tile it came
    from shows in every sample."""
    cell = flat_cell(rgba(number, number, number), weights(number), float(number))
    cell.height = lambda px, py, level: float(number) + (px // 64) * 0.25 + (py // 64) * 0.5
    cell.clutter_table = [(0, CLUTTER_A)]
    cell.clutter = lambda sx, sy: 0
    return cell


def fixtures():
    write_bytes(os.path.join(FIXTURES, "probe.tile"),
                tile_bytes(2, 1, probe_cell, tile_uuid=FIXTURE_UUID, creator_id=FIXTURE_CREATOR))
    write_bytes(os.path.join(FIXTURES, "borderless.tile"), tile_bytes(1, 1, probe_cell, version=BORDERLESS_VERSION + 1))
    write_bytes(os.path.join(FIXTURES, "version1000000.tile"), tile_bytes(1, 1, probe_cell, version=BORDERLESS_VERSION))
    write_bytes(os.path.join(FIXTURES, "outdated_v2.tile"), tile_bytes(3, 4, probe_cell, version=2))
    write_bytes(os.path.join(FIXTURES, "outdated_v3.tile"), tile_bytes(1, 1, lambda cx, cy: constant_cell(3), version=3))

    # A small survival world: identifiable constant tiles in every kind, sizes 1 and 2 in "normal".
    alpha = os.path.join(FIXTURES, "alpha", "Terrain")
    kinds = {
        "normal": [("n1.tile", 1), ("n2.tile", 1), ("n_big.tile", 2)],
        "desertFade": [("fade.tile", 1)],
        "desert": [("desert.tile", 1)],
        "barrierE": [("barrier_e.tile", 1)],
        "barrierSW": [("barrier_sw.tile", 1)],
        "unreachable": [("unreachable.tile", 1)],
    }
    database = {}
    number = 10
    for kind in sorted(kinds):
        database[kind] = []
        for name, cells in kinds[kind]:
            write_bytes(os.path.join(alpha, "Tiles", name), tile_bytes(cells, cells, lambda cx, cy, n=number: constant_cell(n)))
            database[kind].append({"name": name, "size": 64 * cells})
            number += 10
    write_json(os.path.join(alpha, "Database", "alphaterrain.json"), database)

    # The fuzz corpus: whole tiles from the writer and a few cut or bent ones.
    probe = tile_bytes(1, 1, probe_cell)
    small = tile_bytes(1, 1, lambda cx, cy: constant_cell(7))
    write_bytes(os.path.join(CORPUS, "probe.tile"), probe)
    write_bytes(os.path.join(CORPUS, "constant.tile"), small)
    write_bytes(os.path.join(CORPUS, "borderless.tile"), tile_bytes(1, 1, lambda cx, cy: constant_cell(3),
                                                                    version=BORDERLESS_VERSION + 1))
    write_bytes(os.path.join(CORPUS, "cut_header.tile"), small[:40])
    write_bytes(os.path.join(CORPUS, "cut_sections.tile"), small[:len(small) // 2])


def main():
    game_tiles()
    fixtures()


if __name__ == "__main__":
    main()
