#!/usr/bin/env python3
"""Writes the GUI's own images (PNG) under Data/Gui/Skins.

PaintToolSlot.png: the two frames of a colour picker cell's background, 16 x 16 pixels each,
side by side: "None" (transparent) and "Selected" (a white ring two pixels wide around a
transparent middle, so the cell's colour shows inside it).

Run from anywhere: python3 data/tools/make_gui_images.py
Every run writes the same files.
"""
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SKINS = os.path.join(ROOT, "Data", "Gui", "Skins")


def write_png(path, width, height, pixel):
    """8-bit RGBA, no filtering."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += bytes(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def slot_pixel(x, y):
    if x < 16:
        return (0, 0, 0, 0)
    fx = x - 16
    ring = fx < 2 or fx >= 14 or y < 2 or y >= 14
    return (255, 255, 255, 255) if ring else (0, 0, 0, 0)


def main():
    write_png(os.path.join(SKINS, "PaintToolSlot.png"), 32, 16, slot_pixel)


if __name__ == "__main__":
    main()
