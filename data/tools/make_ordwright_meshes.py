#!/usr/bin/env python3
"""Writes the terrain editor's gizmo and icon data under OrdwrightData/Mesh:

move tool.fbx, rotationtool.fbx, scaletool.fbx: the gizmo's visible handles, and the same names
with "_col" their (thicker) pick meshes. Each file holds three parts, one mesh per handle, in the
handle order the editor reads them: move Z, X, Y; rotate Y, X, Z; scale Z, X, Y. Units are the
gizmo's own: arrows reach 1 along their axis, rings have radius 1 about theirs, the scale boxes
sit at the arrow tips.
tool texture.tga: the handles' texture, 4 x 4 texels of white (the handles take their colours
from the shader).
ring.png: the icon drawn over placed objects, a white ring on a clear ground, 64 x 64.

The meshes are written as OBJ text and turned into FBX by the assimp command-line tool
(package assimp-utils).

Run from anywhere: python3 data/tools/make_ordwright_meshes.py
"""
import math
import os
import struct
import subprocess
import tempfile

from make_gui_images import write_png

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
MESH = os.path.join(ROOT, "OrdwrightData", "Mesh")
SEGMENTS = 16


def basis(axis):
    """Unit vectors (u, v, w) with w along the axis."""
    return {
        "X": ((0, 1, 0), (0, 0, 1), (1, 0, 0)),
        "Y": ((0, 0, 1), (1, 0, 0), (0, 1, 0)),
        "Z": ((1, 0, 0), (0, 1, 0), (0, 0, 1)),
    }[axis]


def point(axis, a, b, c):
    u, v, w = basis(axis)
    return tuple(a * u[i] + b * v[i] + c * w[i] for i in range(3))


def frustum(axis, r0, r1, z0, z1):
    """A closed cone piece along the axis from z0 (radius r0) to z1 (radius r1)."""
    vertices, faces = [], []
    for z, r in ((z0, r0), (z1, r1)):
        for k in range(SEGMENTS):
            angle = 2 * math.pi * k / SEGMENTS
            vertices.append(point(axis, r * math.cos(angle), r * math.sin(angle), z))
    vertices.append(point(axis, 0, 0, z0))
    vertices.append(point(axis, 0, 0, z1))
    bottom, top = 2 * SEGMENTS, 2 * SEGMENTS + 1
    for k in range(SEGMENTS):
        n = (k + 1) % SEGMENTS
        faces.append((k, n, SEGMENTS + n))
        faces.append((k, SEGMENTS + n, SEGMENTS + k))
        faces.append((bottom, n, k))
        faces.append((top, SEGMENTS + k, SEGMENTS + n))
    return vertices, faces


def box(axis, centre, half):
    vertices = [point(axis, x * half, y * half, centre + z * half)
                for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    quads = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    faces = []
    for a, b, c, d in quads:
        faces.append((a, b, c))
        faces.append((a, c, d))
    return vertices, faces


def torus(axis, radius, tube):
    vertices, faces = [], []
    rings = 48
    for i in range(rings):
        outer = 2 * math.pi * i / rings
        for k in range(SEGMENTS):
            inner = 2 * math.pi * k / SEGMENTS
            r = radius + tube * math.cos(inner)
            vertices.append(point(axis, r * math.cos(outer), r * math.sin(outer), tube * math.sin(inner)))
    for i in range(rings):
        for k in range(SEGMENTS):
            a = i * SEGMENTS + k
            b = ((i + 1) % rings) * SEGMENTS + k
            c = ((i + 1) % rings) * SEGMENTS + (k + 1) % SEGMENTS
            d = i * SEGMENTS + (k + 1) % SEGMENTS
            faces.append((a, b, c))
            faces.append((a, c, d))
    return vertices, faces


def join(*pieces):
    vertices, faces = [], []
    for piece_vertices, piece_faces in pieces:
        base = len(vertices)
        vertices.extend(piece_vertices)
        faces.extend(tuple(base + i for i in face) for face in piece_faces)
    return vertices, faces


def arrow(axis, pick):
    if pick:
        return frustum(axis, 0.08, 0.08, 0.0, 1.0)
    return join(frustum(axis, 0.025, 0.025, 0.0, 0.8), frustum(axis, 0.07, 0.0, 0.8, 1.0))


def ring(axis, pick):
    return torus(axis, 1.0, 0.08 if pick else 0.02)


def scale_handle(axis, pick):
    if pick:
        return join(frustum(axis, 0.06, 0.06, 0.0, 0.9), box(axis, 1.0, 0.1))
    return join(frustum(axis, 0.02, 0.02, 0.0, 0.92), box(axis, 1.0, 0.07))


TOOLS = [
    ("move tool", arrow, "ZXY"),
    ("rotationtool", ring, "YXZ"),
    ("scaletool", scale_handle, "ZXY"),
]


def write_obj(path, parts):
    lines = []
    base = 1
    for name, (vertices, faces) in parts:
        lines.append("o %s" % name)
        lines.extend("v %.6f %.6f %.6f" % v for v in vertices)
        lines.extend("f %d %d %d" % tuple(base + i for i in face) for face in faces)
        base += len(vertices)
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def ring_pixel(x, y):
    d = math.hypot(x + 0.5 - 32, y + 0.5 - 32)
    alpha = max(0.0, min(1.0, 3.0 - abs(d - 26) ))
    return (255, 255, 255, int(round(alpha * 255)))


def write_tga(path, width, height):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 8)
    with open(path, "wb") as out:
        out.write(header + b"\xff\xff\xff\xff" * (width * height))


def main():
    os.makedirs(MESH, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        for name, make, axes in TOOLS:
            for suffix, pick in (("", False), ("_col", True)):
                obj = os.path.join(scratch, "part.obj")
                write_obj(obj, [(axis, make(axis, pick)) for axis in axes])
                target = os.path.join(MESH, name + suffix + ".fbx")
                subprocess.run(["assimp", "export", obj, target, "-ffbxa"], check=True, stdout=subprocess.DEVNULL)
    write_tga(os.path.join(MESH, "tool texture.tga"), 4, 4)
    write_png(os.path.join(MESH, "ring.png"), 64, 64, ring_pixel)


if __name__ == "__main__":
    main()
