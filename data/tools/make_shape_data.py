#!/usr/bin/env python3
"""Writes the shape database of the game data folder: block list, part sets, rotation sets, part
materials, and the small meshes (OBJ) and textures (PNG) they name.

Run from anywhere: python3 data/tools/make_shape_data.py
The uuids below were drawn once with uuid4 and are fixed, so every run writes the same files.
"""
import json
import math
import os
import random
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import part_models  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
GAME = os.path.join(ROOT, "Data")
SURVIVAL = os.path.join(ROOT, "Survival")

CELL = 0.25
# Part meshes are written in cells: the renderer draws every part instance at a quarter scale.
MESH_UNIT = 1.0

# ---------------------------------------------------------------------------------------------
# Writers


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write(text)


def write_json(path, value):
    write_text(path, json.dumps(value, indent=2) + "\n")


def write_png(path, size, pixel, grey=False):
    """PNG of size x size; pixel(x, y) -> (r, g, b), or (level,) for a grey one."""
    write_image(path, size, size, pixel, grey)


def write_image(path, width, height, pixel, grey=False):
    """PNG of width x height; pixel(x, y) -> (r, g, b), or (level,) for a grey one."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0 if grey else 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def write_rle_tga(path, rows):
    """Run-length TGA (image type 10) of rows of (r, g, b) or (r, g, b, a) pixels, top row first,
    24 or 32 bits a pixel by the pixels' size; runs never cross a row."""
    height, width = len(rows), len(rows[0])
    alpha = len(rows[0][0]) == 4
    out = bytearray(struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, width, height, 32 if alpha else 24,
                                0x28 if alpha else 0x20))

    def pixel(value):
        return bytes((value[2], value[1], value[0]) + tuple(value[3:]))

    for row in rows:
        x = 0
        while x < width:
            run = 1
            while x + run < width and run < 128 and row[x + run] == row[x]:
                run += 1
            if run > 1:
                out += bytes((0x80 | (run - 1),)) + pixel(row[x])
                x += run
                continue
            start = x
            while x < width and x - start < 128 and (x + 1 >= width or row[x + 1] != row[x]):
                x += 1
            if x == start:
                x += 1
            out.append(x - start - 1)
            for value in row[start:x]:
                out += pixel(value)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(bytes(out))


def write_block_textures(folder, name, pattern, grain=True):
    """dif (the pattern in grey, with a grain of its own texel to texel unless the block is smooth),
    asg (ambient, specular, gloss) and a flat normal map."""
    def level(x, y):
        k = pattern(x, y) * (0.8 + 0.2 * speckle(x + 32 * len(name), y) if grain else 1.0)
        return (max(0, min(255, int(255 * k))),)

    write_png(os.path.join(folder, name + "_dif.png"), 32, level, grey=True)
    write_png(os.path.join(folder, name + "_asg.png"), 32, lambda x, y: (255, 64, 96))
    write_png(os.path.join(folder, name + "_nor.png"), 32, lambda x, y: (128, 128, 255))


def write_palette(folder, name):
    """The parts' palette: colour swatches in one row, metal ones glossier; a flat normal map."""
    width = part_models.PALETTE_SIZE * part_models.SWATCH
    metals = {part_models.colour_index(c) for c in part_models.PALETTE[0:6]}

    def asg(x, y):
        return (255, 160, 200) if x // part_models.SWATCH in metals else (255, 48, 80)

    write_image(os.path.join(folder, name + "_dif.png"), width, part_models.SWATCH, part_models.palette_pixel)
    write_image(os.path.join(folder, name + "_asg.png"), width, part_models.SWATCH, asg)
    write_image(os.path.join(folder, name + "_nor.png"), width, part_models.SWATCH, lambda x, y: (128, 128, 255))


def obj_text(name, vertices, faces):
    """Faces are lists of vertex indexes (0-based, counter-clockwise seen from outside)."""
    lines = ["# " + name, "o " + name]
    for v in vertices:
        lines.append("v %.5f %.5f %.5f" % v)
    normals = []
    for face in faces:
        a, b, c = (vertices[i] for i in face[:3])
        u = [b[i] - a[i] for i in range(3)]
        w = [c[i] - a[i] for i in range(3)]
        n = [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]]
        length = math.sqrt(sum(x * x for x in n)) or 1.0
        normals.append(tuple(x / length for x in n))
    for n in normals:
        lines.append("vn %.5f %.5f %.5f" % n)
    lines += ["vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1"]
    for fi, face in enumerate(faces):
        corners = []
        for ci, vi in enumerate(face):
            corners.append("%d/%d/%d" % (vi + 1, (ci % 4) + 1, fi + 1))
        lines.append("f " + " ".join(corners))
    return "\n".join(lines) + "\n"


def box_mesh(name, size):
    hx, hy, hz = (s * MESH_UNIT * 0.5 for s in size)
    v = [(-hx, -hy, -hz), (hx, -hy, -hz), (hx, hy, -hz), (-hx, hy, -hz),
         (-hx, -hy, hz), (hx, -hy, hz), (hx, hy, hz), (-hx, hy, hz)]
    f = [[0, 3, 2, 1], [4, 5, 6, 7], [0, 1, 5, 4], [1, 2, 6, 5], [2, 3, 7, 6], [3, 0, 4, 7]]
    return obj_text(name, v, f)


# ---------------------------------------------------------------------------------------------
# Rotation sets

AXES = ["X", "Y", "Z", "-X", "-Y", "-Z"]
AXIS_VECTORS = {"X": (1, 0, 0), "Y": (0, 1, 0), "Z": (0, 0, 1),
                "-X": (-1, 0, 0), "-Y": (0, -1, 0), "-Z": (0, 0, -1)}


def all_rotations():
    result = []
    for up in ["Z", "-Z", "X", "-X", "Y", "-Y"]:
        for east in AXES:
            if sum(a * b for a, b in zip(AXIS_VECTORS[up], AXIS_VECTORS[east])) == 0:
                result.append({"up": up, "east": east})
    return result


ROTATION_SETS = {"rotationSet": [
    {"name": "Default", "rotation": all_rotations()},
    {"name": "SquareBlockY", "rotation": [{"up": "Z", "east": "X"}, {"up": "Z", "east": "Y"}]},
    {"name": "PropZ", "prop": True, "rotation": [
        {"up": "Z", "east": "X"}, {"up": "Z", "east": "Y"}, {"up": "Z", "east": "-X"}, {"up": "Z", "east": "-Y"}]},
    {"name": "PropY", "prop": True, "rotation": [
        {"up": "Y", "east": "X"}, {"up": "Y", "east": "Z"}, {"up": "Y", "east": "-X"}, {"up": "Y", "east": "-Z"}]},
    # Seats: their models stand along their y, which goes along the face built on; the first
    # faces away from the builder, as a part of "PropZ" does, and the others turn it a quarter
    # at a time the same way.
    {"name": "PropYUp", "prop": True, "rotation": [
        {"up": "Y", "east": "-X"}, {"up": "-X", "east": "-Y"}, {"up": "-Y", "east": "X"}, {"up": "X", "east": "Y"}]},
]}

# ---------------------------------------------------------------------------------------------
# Blocks: name, uuid, tiling, physics material, colour, density, extra keys

BLOCKS = [
    ("blk_wood", "737681c5-7e30-4edd-a0bd-45fcdaf2fe02", 4, "Wood", "9c7d55", 250, {}),
    ("blk_concrete", "3244688e-1511-4564-8b6b-7a97f0bdb0dd", 8, "Concrete", "8d8a85", 1250, {}),
    ("blk_metal", "5843cd6f-9ad8-46b3-9475-055e47fc43f7", 2, "Metal", "7a8793", 1250, {}),
    ("blk_plastic", "aeaaff12-d43b-42c1-8bc3-d6a370248a39", 1, "Plastic", "eeeeee", 500, {}),
    ("blk_bricks", "029d1d82-7ae5-46a6-981a-a5edb59dae5f", 16, "Concrete", "a0523c", 1250, {}),
    ("blk_glass", "50306338-e8e0-4810-b19a-57c265687331", 4, "Glass", "dff2ff", 500, {"glass": True}),
    ("blk_grate", "394a3c79-1142-4a9d-9cc7-57199b3adb90", 2, "Metal", "6f7a80", 500, {"alpha": True}),
    # The blocks of a new player's default hotbar, slots 2 to 7.
    ("blk_plank", "a6c6ce30-dd47-4587-b475-085d55c6a3b4", 4, "Wood", "c49a5c", 250, {}),
    ("blk_cobble", "df953d9c-234f-4ac2-af5e-f0490b223e71", 8, "Concrete", "7d7b74", 1250, {}),
    ("blk_tile", "69e362c3-32aa-4cd1-adc0-dcfc47b92c0d", 4, "Concrete", "d9d2c2", 1250, {}),
    ("blk_sheet", "4a1b886b-913e-4aad-b5b6-6e41b0db23a6", 2, "Metal", "9aa6b0", 1250, {}),
    # Foam is soft: a sledgehammer knocks cells out of it.
    ("blk_foam", "cf3fdcfc-a7e5-4497-b000-ffda67dd8db7", 1, "Plastic", "e3c04a", 250, {"qualityLevel": 1}),
    ("blk_slate", "d5e36413-b3c1-4636-8447-3410c352ec7b", 8, "Concrete", "3f4a52", 1250, {}),
]


def speckle(x, y):
    """A fixed value in 0..1 for each texel."""
    n = (x * 73856093) ^ (y * 19349663)
    n = (n ^ (n >> 13)) * 1274126177
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def cobble(x, y):
    # Round stones on an 8 texel lattice, every other row shifted, dark gaps between.
    row = y // 8
    cx = (x + 4 * (row % 2)) % 8 - 3.5
    cy = y % 8 - 3.5
    return 1.0 - 0.1 * speckle(x // 8, row) if cx * cx + cy * cy < 12 else 0.55


# Each block's picture: a pattern of its own (32 x 32 texels, tiled) that the block's colour
# tints, so that blocks of like colours still look apart. Every pattern reaches 1.0: the brightest
# texel shows the block's colour itself.
BLOCK_PATTERNS = {
    "blk_wood": lambda x, y: 0.75 + 0.25 * math.sin(x * 0.9 + 2.0 * math.sin(y * 0.2)),
    "blk_concrete": lambda x, y: 0.85 + 0.15 * speckle(x, y),
    "blk_metal": lambda x, y: 0.6 if x % 16 in (0, 1, 15) or y % 16 in (0, 1, 15) else (0.55 if (x % 16 - 4) ** 2 + (y % 16 - 4) ** 2 < 4 else 1.0),
    "blk_plastic": lambda x, y: 1.0,
    "blk_bricks": lambda x, y: 0.7 if y % 8 == 0 or (x + 8 * ((y // 8) % 2)) % 16 == 0 else (1.0 if speckle(x // 4, y // 8) < 0.5 else 0.9),
    "blk_glass": lambda x, y: 0.75 if x in (0, 1, 30, 31) or y in (0, 1, 30, 31) else (1.0 if abs(x - y) < 3 or abs(x - y - 8) < 2 else 0.88),
    "blk_grate": lambda x, y: 0.35 if x % 8 > 1 and y % 8 > 1 else 1.0,
    "blk_plank": lambda x, y: 0.6 if y % 8 == 7 else 0.92 + 0.08 * math.sin(x * 0.5 + y),
    "blk_cobble": cobble,
    "blk_tile": lambda x, y: 0.75 if x % 16 in (0, 1) or y % 16 in (0, 1) else 1.0,
    "blk_sheet": lambda x, y: 0.75 + 0.25 * abs(math.sin(y * math.pi / 4)),
    "blk_foam": lambda x, y: 0.8 if (x % 6 - 2) ** 2 + (y % 6 - 2) ** 2 < 3 else 1.0,
    "blk_slate": lambda x, y: 0.7 + 0.3 * (((x + 2 * y) // 5) % 3) / 2.0,
}


def block_definitions():
    result = []
    for name, uuid, tiling, material, color, density, extra in BLOCKS:
        entry = {"uuid": uuid, "tiling": tiling, "physicsMaterial": material, "color": color, "density": density}
        for kind in ("dif", "asg", "nor"):
            entry[kind] = "$GAME_DATA/Objects/Textures/Blocks/%s_%s.png" % (name, kind)
        entry.update(extra)
        result.append(entry)
    return result


# ---------------------------------------------------------------------------------------------
# Parts

WEDGE_POINTS, WEDGE_FACES = part_models.WEDGE_POINTS, part_models.WEDGE_FACES
OCTA_POINTS, OCTA_FACES = part_models.OCTA_POINTS, part_models.OCTA_FACES


def box(x, y, z):
    return {"box": {"x": x, "y": y, "z": z}}


def cylinder(diameter, depth, axis):
    return {"cylinder": {"diameter": diameter, "depth": depth, "axis": axis}}


def hull(x, y, z, points, faces):
    return {"hull": {"x": x, "y": y, "z": z, "pointList": [{"x": p[0], "y": p[1], "z": p[2]} for p in points]},
            "_faces": faces}


# Where a seated character's rag doll is pinned, in the seat shape's frame (cells: a quarter of a
# world unit). A seat's model stands along its y with its front towards +z and its backrest at -z;
# the rag doll turns the figure's up onto y, its front onto z and its left onto +x. The hips sit on
# the cushion before the backrest, the thighs lie along it to the knees at its front and the shins
# go down to the feet on the floor the seat stands on.
def seat_bones(hips, knees, feet):
    bones = [{"name": "Hips", "offset": {"x": 0.0, "y": hips[0], "z": hips[1]}, "freeRotation": False}]
    for side, x in (("Left", 0.45), ("Right", -0.45)):
        bones.append({"name": side + "Leg", "offset": {"x": x, "y": knees[0], "z": knees[1]}, "freeRotation": True})
        bones.append({"name": side + "Foot", "offset": {"x": x, "y": feet[0], "z": feet[1]}, "freeRotation": True})
    return bones


DRIVER_SEAT_BONES = seat_bones((0.0, -0.65), (-0.1, 1.0), (-1.05, 2.15))
SEAT_BONES = seat_bones((0.3, -0.2), (0.2, 1.45), (-1.05, 2.3))
SEAT_RAGDOLL = "$GAME_DATA/Character/Ragdoll/seated_ragdoll.json"

# (set, name, uuid, collision, extra keys); each part's model is in part_models.py
PARTS = [
    # Plain parts of every collision kind.
    ("construction", "obj_beam", "7ba16f0e-32d9-4f96-b847-6d6454975329", box(1, 1, 4), {"physicsMaterial": "Metal", "density": 1250}),
    ("construction", "obj_pipe", "561bd39c-6197-4c85-be2d-51ac785ca6d9", cylinder(2, 4, "Z"), {"physicsMaterial": "Metal", "rotationSet": "PropZ"}),
    ("construction", "obj_wheel", "2677d76e-ac54-4b94-9a06-f09b27cff047", cylinder(5, 1, "X"), {"physicsMaterial": "Plastic", "rotationSet": "PropY", "density": 250}),
    ("construction", "obj_wedge", "307f5f81-1799-48fc-ab04-aa8e25ea6500", hull(2, 2, 2, WEDGE_POINTS, WEDGE_FACES), {"physicsMaterial": "Wood"}),
    ("construction", "obj_bracket", "812329dd-d74b-4191-8474-8829b4e3126a", box(1, 2, 1), {"sticky": "-Z+Z", "previewRotation": [1, 0, 0, 0, 1, 0, 0, 0, 1]}),
    # Joints.
    ("joints", "jnt_bearing", "5c8146fc-11b6-4007-86d2-65cab80ea4cb", box(1, 1, 1), {"bearing": {}, "rotationSet": "PropZ"}),
    ("joints", "jnt_spring", "dc38f9c0-0d1f-4eb6-9bc7-30acaab8d548", box(1, 1, 1), {"spring": {"length": 2, "stiffnessLevels": [{"stiffness": 10000.0}, {"stiffness": 20000.0}, {"stiffness": 40000.0}], "defaultStiffnessLevel": 1}, "rotationSet": "PropZ"}),
    ("joints", "jnt_piston", "b5176872-38a9-4e38-9ebf-3988905ca4fe", box(1, 1, 1), {"piston": {"length": 16, "force": 100000.0, "defaultRange": 3, "speedLevels": [{"speed": 1.0}, {"speed": 2.0}, {"speed": 4.0}], "defaultSpeedLevel": 0}, "rotationSet": "PropZ"}),
    # Interactable parts: one of every kind the controller factory maps.
    ("interactive", "int_engine_gas", "c56cf74a-ea56-4d41-96be-236a3f9a8c52", box(3, 3, 3), {"gasEngine": {"gears": [{"velocity": 90.0, "power": 5000.0}, {"velocity": 270.0, "power": 4000.0}, {"velocity": 540.0, "power": 3000.0}], "enableAudio": "Engine - Start", "disableAudio": "Engine - Stop"}}),
    ("interactive", "int_engine_electric", "db270d46-cb84-49f3-8488-8135de9eec37", box(3, 2, 2), {"electricEngine": {"gears": [{"velocity": 120.0, "power": 3000.0}, {"velocity": 360.0, "power": 2000.0}]}}),
    ("interactive", "int_engine_generic", "da916478-534f-4ca4-98ea-7d3976daf4ab", box(2, 2, 2), {"engine": {"type": "Petrol", "gears": [{"velocity": 180.0, "power": 4000.0}]}}),
    ("interactive", "int_driverseat", "9697a75b-99e9-42d3-b827-750ec55d2d4c", box(3, 3, 3), {"steering": {"steerAngle": 45.0, "bones": DRIVER_SEAT_BONES, "ragdollFile": SEAT_RAGDOLL, "enterAudio": "Seat - Enter", "exitAudio": "Seat - Exit"}, "rotationSet": "PropYUp"}),
    ("interactive", "int_seat", "927a9993-0685-4c0f-ba2b-15b9ef63c687", box(3, 3, 2), {"seat": {"bones": SEAT_BONES, "ragdollFile": SEAT_RAGDOLL, "enterAudio": "Seat - Enter", "exitAudio": "Seat - Exit"}, "rotationSet": "PropYUp"}),
    ("interactive", "int_sequence", "128515bd-e3a0-451f-aa61-40111b0932d2", box(2, 2, 1), {"controller": {}}),
    ("interactive", "int_button", "1bf6ed63-e704-4d79-a4f7-950c7834b8a7", box(1, 1, 1), {"button": {"enableAudio": "Button - On", "disableAudio": "Button - Off"}, "sticky": "-Z"}),
    ("interactive", "int_lever", "acd7fbd0-2f16-4253-9a5e-721fd683229d", box(1, 1, 2), {"lever": {"enableAudio": "Lever - On", "disableAudio": "Lever - Off"}, "sticky": "-Z"}),
    ("interactive", "int_sensor", "dda5f4b8-d7b8-497f-b955-f3e6dd01626e", box(1, 1, 1), {"sensor": {}}),
    ("interactive", "int_thruster", "c5fa6b47-43fe-4977-8a72-dd7386890b2a", cylinder(3, 4, "Z"), {"thruster": {"levels": [{"averageForce": 2500.0, "forceVariation": 100.0}, {"averageForce": 7500.0, "forceVariation": 200.0}, {"averageForce": 15000.0, "forceVariation": 400.0}]}}),
    ("interactive", "int_radio", "8cc85980-641d-42d6-9a04-f39e43d813d3", box(2, 1, 1), {"radio": {}}),
    ("interactive", "int_horn", "f3888534-1213-459a-9d14-75157db2ded7", cylinder(2, 2, "Y"), {"horn": {}}),
    ("interactive", "int_tone", "c8e0b466-d5a7-4473-967f-be7653a56f12", box(1, 1, 1), {"tone": {"audio": [{"event": "Tone - Bass"}, {"event": "Tone - Bell"}, {"event": "Tone - Synth"}], "guiLayout": "ToneGui"}}),
    ("interactive", "int_logic", "691c6504-20b6-4a96-bbe1-9d6565c92417", box(1, 1, 1), {"logic": {}}),
    ("interactive", "int_timer", "b37daf43-7ac4-468b-8287-cae57dc3666c", box(1, 2, 1), {"timer": {}}),
    ("interactive", "int_particlepreview", "072249fd-5341-49d6-9436-9b4eb3a5abf0", box(1, 1, 1), {"particlePreview": {"effect": "preview"}}),
    ("interactive", "int_spotlight", "f752a20e-160c-4742-9e43-7920fc44db04", box(1, 1, 1), {"spotLight": {"defaultLuminance": 50, "effect": "Light - Spot"}}),
    ("interactive", "int_pointlight", "577e1106-8f96-4bd4-ba73-197902bb808a", hull(2, 2, 2, OCTA_POINTS, OCTA_FACES), {"pointLight": {"defaultLuminance": 50}}),
    ("interactive", "int_scripted", "245af630-190e-4108-ad8f-e7e4b3a93b0c", box(1, 1, 1), {"scripted": {"filename": "$GAME_DATA/Objects/Scripts/blinker.lua", "classname": "Blinker", "data": {"interval": 40}}}),
    ("interactive", "int_door", "77acff34-05df-44ee-9a14-9408978e7d0d", box(2, 1, 4), {"simpleInteractive": {"animationTime": 1.0, "enableAudio": "Door - Open", "disableAudio": "Door - Close"}}),
    ("interactive", "int_counter", "4f0d5b8e-6a1c-4c2e-9b7d-2e81a3c5d6f1", box(1, 1, 1), {"scripted": {"filename": "$GAME_DATA/Objects/Scripts/counter.lua", "classname": "Counter"}}),
    ("interactive", "int_rangefinder", "9c3e7a12-5b4d-4f6e-8a9b-1d2c3e4f5a6b", box(1, 1, 1), {"scripted": {"filename": "$GAME_DATA/Objects/Scripts/rangefinder.lua", "classname": "RangeFinder", "data": {"range": 20}}}),
    ("interactive", "int_charge", "e4a7c2d9-3b1f-4c8e-a6d5-7f2b9e0c1a38", box(2, 2, 2), {"scripted": {"filename": "$GAME_DATA/Objects/Scripts/charge.lua", "classname": "Charge", "data": {"fuse": 40, "reach": 3, "level": 6, "radius": 1.5, "pushRadius": 8, "push": 12, "effect": "Explosion"}}}),
    ("interactive", "int_bearingdriver", "b7e2c4d1-8f3a-4e5b-9c6d-0a1b2c3d4e5f", box(1, 1, 1), {"scripted": {"filename": "$GAME_DATA/Objects/Scripts/bearingdriver.lua", "classname": "BearingDriver", "data": {"speed": 2, "impulse": 1000}}}),
    ("interactive", "int_terminal", "5d8e1f3a-7c2b-4a69-b0e4-93f6d2a8c157", box(2, 2, 2), {"scripted": {"filename": "$GAME_DATA/Objects/Scripts/terminal.lua", "classname": "Terminal"}}),
    ("interactive", "int_target", "9f9f9063-3fa1-431c-9996-395b08b03097", box(2, 2, 1), {"scripted": {"filename": "$GAME_DATA/Objects/Scripts/target.lua", "classname": "Target", "data": {"reach": 2}}}),
]

SURVIVAL_PARTS = [
    ("survival", "obj_crate", "7cc6db12-fc5e-4dad-b464-50e51ee32f9d", box(2, 2, 2), {"physicsMaterial": "Wood", "density": 250}),
    ("survival", "int_chest", "a229317b-7e6f-4424-8d61-767e86ee174c", box(2, 2, 2), {"chest": {"size": 20}, "physicsMaterial": "Wood"}),
    ("survival", "hvs_stone", "3b313f44-a8d7-42d4-9b3a-bc88494c2ca9", hull(2, 2, 2, OCTA_POINTS, OCTA_FACES), {"harvest": {}, "physicsMaterial": "Concrete", "density": 1250}),
]

# Every part samples the palette (part_models.py), and so does every tool's preview model.
PART_TEXTURES = "parts"


def collision_half(collision):
    """Half the extent of the collision bounds on each axis, in cells."""
    if "box" in collision:
        b = collision["box"]
        return [b["x"] * 0.5, b["y"] * 0.5, b["z"] * 0.5]
    if "cylinder" in collision:
        c = collision["cylinder"]
        half = [c["diameter"] * 0.5] * 3
        half["XYZ".index(c["axis"])] = c["depth"] * 0.5
        return half
    h = collision["hull"]
    return [h["x"] * 0.5, h["y"] * 0.5, h["z"] * 0.5]


def mesh_for(part_name, collision):
    model = part_models.model_for(part_name)
    part_models.check_inside(part_name, model, collision_half(collision))
    return model.obj(part_name)


def part_definitions(parts, variable, data_root):
    sets = {}
    for set_name, name, uuid, collision, extra in parts:
        mesh_path = "Objects/Mesh/%s/%s.obj" % (set_name.capitalize(), name)
        write_text(os.path.join(data_root, mesh_path), mesh_for(name, collision))
        texture_base = "%s/Objects/Textures/Parts/%s" % (variable, PART_TEXTURES)
        entry = {
            "uuid": uuid,
            "renderable": {"lodList": [{
                "mesh": "%s/%s" % (variable, mesh_path),
                "subMeshList": [{
                    "textureList": [texture_base + "_dif.png", texture_base + "_asg.png", texture_base + "_nor.png"],
                    "material": "DifAsgNor",
                }],
            }]},
            "physicsMaterial": "Plastic",
        }
        entry.update({k: v for k, v in collision.items() if not k.startswith("_")})
        entry.update({k: v for k, v in extra.items() if not k.startswith("_")})
        sets.setdefault(set_name, []).append(entry)
    return sets


def part_materials():
    shader = "$GAME_DATA/Shaders/hlsl/instanced_object_parts.hlsl"
    return {
        "DifAsgNor": {"hlsl": {"shader": shader, "vs": "mainVS", "ps": "mainDifAsgNor"}},
        "DifAsgNorAlpha": {"hlsl": {"shader": shader, "vs": "mainVS", "ps": "mainDifAsgNor", "defines": ["ALPHA"]},
                           "flags": ["ALPHA"]},
        "Glass": {"hlsl": {"shader": shader, "vs": "mainVS", "ps": "glass", "defines": ["ENV_MAP"]},
                  "flags": ["GLASS"]},
    }




def unit_cube_mesh():
    """The default part mesh and the block cube: a unit cube centred on the origin. Saved under the
    ".mesh" name the renderables use; the mesh import reads such a file as OBJ text."""
    return box_mesh("cube", (1.0, 1.0, 1.0))


def main():
    write_text(os.path.join(GAME, "Mesh", "cube.mesh"), unit_cube_mesh())
    objects = os.path.join(GAME, "Objects")
    database = os.path.join(objects, "Database")
    write_json(os.path.join(database, "rotationsets.json"), ROTATION_SETS)
    write_json(os.path.join(database, "basicmaterials.json"), {"blockList": block_definitions()})
    # Block pictures are light grey detail of a pattern of the block's own, which the block's
    # colour tints (a painted block keeps its texture).
    for name, _, _, _, _, _, extra in BLOCKS:
        smooth = extra.get("glass") or extra.get("alpha") or name == "blk_plastic"
        write_block_textures(os.path.join(objects, "Textures", "Blocks"), name, BLOCK_PATTERNS[name], not smooth)

    set_files = []
    for set_name, entries in part_definitions(PARTS, "$GAME_DATA", GAME).items():
        path = "Objects/Database/ShapeSets/%s.json" % set_name
        write_json(os.path.join(GAME, path), {"partList": entries})
        set_files.append("$GAME_DATA/" + path)
    for set_name, entries in part_definitions(SURVIVAL_PARTS, "$SURVIVAL_DATA", SURVIVAL).items():
        path = "Objects/Database/ShapeSets/%s.json" % set_name
        write_json(os.path.join(SURVIVAL, path), {"partList": entries})
        set_files.append("$SURVIVAL_DATA/" + path)
    write_json(os.path.join(database, "shapesets.json"), {"shapeSetList": set_files})

    for root in (GAME, SURVIVAL):
        write_palette(os.path.join(root, "Objects", "Textures", "Parts"), PART_TEXTURES)

    write_json(os.path.join(objects, "Materials", "partmaterials.json"), part_materials())
    # The scripts of the scripted parts are authored by hand in Objects/Scripts.


if __name__ == "__main__":
    main()
