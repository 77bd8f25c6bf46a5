#!/usr/bin/env python3
"""Writes the tile files the tile editor's loader tests read: one small tile in each stored
form (versions 2, 3, 4, 5 and 1000001), each with a known height, colour, material weight,
clutter sample, asset and blueprint, so a test can tell every field was read from its place.

Run from anywhere: python3 data/tools/make_tile_editor_fixtures.py
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_tiles import lz4_compress, uuid_bytes, MAGIC, CELL_HEADER_SIZE  # noqa: E402

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(REPO, "tests", "fixtures", "tiles", "editor")

TILE_UUID = "6a1f0c2e-5b3d-4e7a-9c18-2d4b6f8a0e13"
CREATOR = 76561190000000042
ROCK = "4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21"
GRASS = "c3a1e5f7-2b4d-4a6c-8e0f-1a3b5c7d9e2f"
BORDERLESS = 1000000


def height_at(col, row):
    return float(col) * 0.5 + float(row) * 0.25


def mip(level, borderless):
    step = 1 << level
    n = 32 // step + (0 if borderless else 1)
    m = 64 // step + (0 if borderless else 1)
    out = bytearray()
    for i in range(n):
        for j in range(n):
            col, row = j * step, i * step
            out += struct.pack("<fBBBB", height_at(col, row), 200, 100, 50, 255)
    for i in range(m):
        for j in range(m):
            w = [0] * 8
            w[5] = 128 if (i * step, j * step) == (3 * step, 2 * step) else 0
            out += bytes(w)
    return bytes(out)


def clutter(version):
    samples = bytearray([255]) * (128 * 128)
    samples[10 * 128 + 20] = 7  # local index 7 -> GRASS
    if version >= 2 and version < BORDERLESS:
        return bytes([1, 7]) + uuid_bytes(GRASS) + bytes(samples)
    samples[10 * 128 + 20] = 0
    return bytes(samples)


def asset(version):
    out = struct.pack("<3f4f", 10.0, 20.0, 3.0, 0.0, 0.0, 0.0, 1.0)
    out += struct.pack("<3f", 0.5, 0.5, 0.5) if version >= 5 else struct.pack("<f", 0.5)
    out += uuid_bytes(ROCK) if version >= 4 else bytes([4]) + b"rock"
    out += bytes([1, 4]) + b"main" + struct.pack("<I", 0xFF0000FF)
    return out


def blueprint():
    name = b"signpost.blueprint"
    return struct.pack("<3f4f", 30.0, 40.0, 1.0, 0.0, 0.0, 0.0, 1.0) + bytes([len(name)]) + name


def tile(version):
    borderless = version > BORDERLESS
    if version in (1, 2):
        header_size = 28
    elif borderless:
        header_size = 24
    else:
        header_size = 52
    table = 8 + header_size
    data_offset = table + CELL_HEADER_SIZE
    data = bytearray()

    def add(raw):
        packed = lz4_compress(raw)
        at = data_offset + len(data)
        data.extend(packed)
        return at, len(packed), len(raw)

    mips = [add(mip(k, borderless)) for k in range(6)]
    clut = add(clutter(version))
    a = add(asset(version))
    b = add(blueprint())
    h = struct.pack("<6I", *[m[0] for m in mips]) + struct.pack("<6I", *[m[1] for m in mips])
    h += struct.pack("<6I", *[m[2] for m in mips]) + struct.pack("<3I", *clut)
    h += struct.pack("<4I", 1, 0, 0, 0) + struct.pack("<4I", a[0], a[0] + a[1], a[0] + a[1], a[0] + a[1])
    h += struct.pack("<4I", a[1], 0, 0, 0) + struct.pack("<4I", a[2], 0, 0, 0)
    h += struct.pack("<I", 1) + struct.pack("<3I", *b)
    assert len(h) == CELL_HEADER_SIZE
    out = bytearray(struct.pack("<II", MAGIC, version))
    if version >= 3 and not borderless:
        out += uuid_bytes(TILE_UUID) + struct.pack("<Q", CREATOR)
    out += struct.pack("<6I", 1, 1, table, CELL_HEADER_SIZE, data_offset, len(data))
    if not borderless:
        corners = ((((0 << 2 | 3) << 2 | 0) << 2) | 3)  # NE 3, NW 0, SW 3, SE 0
        out += struct.pack("<I", corners & 0xFFF)
    assert len(out) == table
    return bytes(out + h + data)


def main():
    os.makedirs(OUT, exist_ok=True)
    for version in (2, 3, 4, 5, 1000001):
        with open(os.path.join(OUT, "v%d.tile" % version), "wb") as f:
            f.write(tile(version))


if __name__ == "__main__":
    main()
