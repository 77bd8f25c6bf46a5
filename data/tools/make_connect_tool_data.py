#!/usr/bin/env python3
"""Writes what the connect tool draws with: the bearing marker mesh, the marker symbols (free,
turned clockwise or counter-clockwise, played by a sequence either way), the connection point,
the ten number labels and the line texture.

Run from anywhere: python3 data/tools/make_connect_tool_data.py
Every run writes the same bytes.
"""
import math
import os

import make_resource_data as resources
from make_resource_data import write_tga

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
GAME = os.path.join(ROOT, "Data")
TEXTURES = os.path.join(GAME, "Textures")
TOOL = os.path.join(TEXTURES, "ConnectTool")

SIZE = 64


def write_png(path, width, height, pixel):
    """8-bit RGBA PNG, rows top first; pixel(x, y) gives (r, g, b, a), y = 0 on top."""
    resources.write_png(path, width, height, pixel, alpha=True)


def clamp01(v):
    return max(0.0, min(1.0, v))


def coverage(distance):
    """Anti-aliased coverage of a shape edge at a signed distance in texels (negative inside)."""
    return clamp01(0.5 - distance)


def centred(x, y):
    """Texel centre relative to the middle of the texture, y up, in units of the half size."""
    half = SIZE / 2.0
    return (x + 0.5 - half) / half, (half - (y + 0.5)) / half


# ---------------------------------------------------------------------------------------------
# Marker symbols: white where the symbol is, transparent elsewhere. The marker shader shows the
# bearing's colour where the symbol is transparent.


def arc_arrow(u, v):
    """Distance (texels) to a three-quarter ring turning clockwise with an arrow head at its end."""
    half = SIZE / 2.0
    radius, width = 0.58, 0.16
    r = math.hypot(u, v)
    # The ring starts at 45 degrees and turns clockwise through 270 degrees.
    start = math.radians(45.0)
    turn = (start - math.atan2(v, u)) % (2.0 * math.pi)
    ring = abs(r - radius) - width / 2.0 if turn <= math.radians(270.0) else 1.0
    # The head: a triangle at the ring's end pointing along the turn.
    end = start - math.radians(270.0)
    ex, ey = radius * math.cos(end), radius * math.sin(end)
    tx, ty = math.sin(end), -math.cos(end)
    nx, ny = math.cos(end), math.sin(end)
    du, dv = u - ex, v - ey
    along = du * tx + dv * ty
    across = abs(du * nx + dv * ny)
    head = across - (0.3 - along) * 0.9 if -0.02 <= along <= 0.3 else 1.0
    return min(ring, head) * half


def dots(u, v):
    """Distance (texels) to three small dots in the middle: the mark of a sequence."""
    half = SIZE / 2.0
    best = 1.0
    for cx in (-0.2, 0.0, 0.2):
        best = min(best, math.hypot(u - cx, v) - 0.075)
    return best * half


def marker_symbol(clockwise, sequence):
    def pixel(x, y):
        u, v = centred(x, y)
        # Counter-clockwise is the mirror image.
        d = arc_arrow(u if clockwise else -u, v)
        if sequence:
            d = min(d, dots(u, v))
        a = int(round(255 * coverage(d)))
        return (255, 255, 255, a)
    return pixel


# ---------------------------------------------------------------------------------------------
# Connection point: a filled disc with a dark rim, tinted by the part's colour.


def connection_point(x, y):
    u, v = centred(x, y)
    r = math.hypot(u, v)
    half = SIZE / 2.0
    disc = coverage((r - 0.9) * half)
    rim = coverage((abs(r - 0.8) - 0.08) * half)
    shade = int(round(255 * (1.0 - 0.6 * rim)))
    return (shade, shade, shade, int(round(255 * disc)))


# ---------------------------------------------------------------------------------------------
# Number labels 1 to 10: white digits with a dark outline.

DIGITS = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
}


def label(number):
    text = str(number)
    cell = 5  # texels per glyph pixel
    width = len(text) * 5 * cell + (len(text) - 1) * cell
    height = 7 * cell
    left = (SIZE - width) // 2
    top = (SIZE - height) // 2

    def ink(x, y):
        gx, gy = x - left, y - top
        if gy < 0 or gy >= height or gx < 0 or gx >= width:
            return False
        glyph, offset = divmod(gx, 6 * cell)
        if glyph >= len(text) or offset >= 5 * cell:
            return False
        return DIGITS[text[glyph]][gy // cell][offset // cell] == "1"

    def pixel(x, y):
        if ink(x, y):
            return (255, 255, 255, 255)
        for dx in (-2, -1, 0, 1, 2):
            for dy in (-2, -1, 0, 1, 2):
                if ink(x + dx, y + dy):
                    return (24, 24, 24, 230)
        return (0, 0, 0, 0)
    return pixel


# ---------------------------------------------------------------------------------------------
# Line texture: across the line (rows) an opaque core fading out at both edges.


def connection_line(x, y):
    height = 16
    t = abs((y + 0.5) / height * 2.0 - 1.0)
    a = clamp01((1.0 - t) / 0.45)
    return (255, 255, 255, int(round(255 * a)))


# ---------------------------------------------------------------------------------------------
# Marker mesh: a flat puck around the bearing's axis (z), one unit across and centred on the
# joint plane, its caps mapped flat so the symbol reads from the front. Saved as OBJ text under
# the ".mesh" name; positions and one set of texture coordinates are all the marker uses.


def bearing_connect_mesh(segments=24):
    radius, half_height = 0.5, 0.12
    vertices, uvs, faces = [], [], []
    # Caps: centre then the rim, top (z up, seen from +z) and bottom.
    for z, facing in ((half_height, 1), (-half_height, -1)):
        centre = len(vertices)
        vertices.append((0.0, 0.0, z))
        uvs.append((0.5, 0.5))
        for i in range(segments):
            t = 2.0 * math.pi * i / segments
            x, y = radius * math.cos(t), radius * math.sin(t)
            vertices.append((x, y, z))
            uvs.append((0.5 + x, 0.5 + y))
        for i in range(segments):
            a = centre + 1 + i
            b = centre + 1 + (i + 1) % segments
            faces.append((centre, a, b) if facing > 0 else (centre, b, a))
    # Side: both rims again, mapped to a transparent corner of every symbol.
    side = len(vertices)
    for i in range(segments):
        t = 2.0 * math.pi * i / segments
        x, y = radius * math.cos(t), radius * math.sin(t)
        vertices.append((x, y, -half_height))
        vertices.append((x, y, half_height))
        uvs.append((0.0, 0.0))
        uvs.append((0.0, 0.0))
    for i in range(segments):
        j = (i + 1) % segments
        a, b, c, d = side + 2 * i, side + 2 * j, side + 2 * j + 1, side + 2 * i + 1
        faces.append((a, b, c))
        faces.append((a, c, d))
    lines = ["# bearing_connect", "o bearing_connect"]
    lines += ["v %.5f %.5f %.5f" % v for v in vertices]
    lines += ["vt %.5f %.5f" % t for t in uvs]
    for face in faces:
        lines.append("f " + " ".join("%d/%d" % (i + 1, i + 1) for i in face))
    return "\n".join(lines) + "\n"


def main():
    write_tga(os.path.join(TEXTURES, "transparent.tga"), SIZE, SIZE, lambda x, y: (0, 0, 0, 0))
    write_tga(os.path.join(TOOL, "cw.tga"), SIZE, SIZE, marker_symbol(True, False))
    write_tga(os.path.join(TOOL, "ccw.tga"), SIZE, SIZE, marker_symbol(False, False))
    write_tga(os.path.join(TOOL, "controlled.tga"), SIZE, SIZE, marker_symbol(True, True))
    write_tga(os.path.join(TOOL, "controlled_ccw.tga"), SIZE, SIZE, marker_symbol(False, True))
    write_png(os.path.join(TOOL, "motorpoint.png"), SIZE, SIZE, connection_point)
    for number in range(1, 11):
        write_png(os.path.join(TOOL, "j_%02d.png" % number), SIZE, SIZE, label(number))
    write_tga(os.path.join(TOOL, "connection.tga"), 16, 16, connection_line)
    path = os.path.join(GAME, "Mesh", "bearing_connect.mesh")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write(bearing_connect_mesh())


if __name__ == "__main__":
    main()
