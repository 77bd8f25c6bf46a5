#!/usr/bin/env python3
"""Writes the renderer's default textures, the preview background and the material files of the
game data folder.

Run from anywhere: python3 data/tools/make_resource_data.py
Every run writes the same bytes.
"""
import json
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
GAME = os.path.join(ROOT, "Data")


def write_tga(path, width, height, pixel):
    """Uncompressed 32-bit TGA, rows bottom first; pixel(x, y) gives (r, g, b, a), y = 0 on top."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 8)
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b, a = pixel(x, y)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    with open(path, "wb") as f:
        f.write(header + b"".join(rows))


def write_png(path, width, height, pixel, alpha=False):
    """8-bit RGB PNG, rows top first; pixel(x, y) gives (r, g, b), y = 0 on top. With alpha an RGBA
    PNG, and pixel(x, y) gives (r, g, b, a)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y))
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def preview_background():
    # Behind model previews: a quiet vertical gradient, lighter at the top.
    def pixel(x, y):
        t = y / 127.0
        return (int(96 - 56 * t), int(104 - 58 * t), int(120 - 60 * t))
    write_png(os.path.join(GAME, "Textures", "Gui", "steam_preview_background.png"), 128, 128, pixel)


def write_json(path, value, indent=2, sort_keys=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump(value, f, indent=indent, sort_keys=sort_keys)
        f.write("\n")


def default_textures():
    folder = os.path.join(GAME, "Textures", "Default")
    # Diffuse: mid grey with a faint check, so a missing texture is visible but not loud.
    write_tga(os.path.join(folder, "default_dif.tga"), 16, 16,
              lambda x, y: (150, 150, 150, 255) if ((x // 4) + (y // 4)) % 2 else (120, 120, 120, 255))
    # Normal: flat, pointing out of the surface.
    write_tga(os.path.join(folder, "default_nor.tga"), 16, 16, lambda x, y: (128, 128, 255, 255))
    # Alpha, specular, gloss: opaque, dull.
    write_tga(os.path.join(folder, "default_asg.tga"), 16, 16, lambda x, y: (255, 32, 32, 255))
    # Ambient occlusion: none.
    write_tga(os.path.join(folder, "default_ao.tga"), 16, 16, lambda x, y: (255, 255, 255, 255))


def hlsl(shader, vs, ps, defines=None, permutations=None):
    value = {"shader": "$GAME_DATA/Shaders/hlsl/%s.hlsl" % shader, "vs": vs, "ps": ps}
    if defines:
        value["defines"] = defines
    if permutations:
        value["permutations"] = permutations
    return {"hlsl": value}


def material_files():
    write_json(os.path.join(GAME, "Objects", "Materials", "basicmaterials.json"), {
        "BasicDifAsgNor": [
            hlsl("basic_material", "mainVS", "mainDifAsgNor", [], ["GBUFFER", "PREVIEW", "SHADOW_PASS"]),
            hlsl("basic_material", "mainVS", "mainDifAsgNor", ["CUSTOM_TILING"], ["ALPHA"]),
        ],
        "BasicGlass": hlsl("basic_material", "mainVS", "glass", ["ENV_MAP", "CUSTOM_TILING"]),
        "BasicVisualization": [
            hlsl("basic_material", "mainVS", "visualizationValid"),
            hlsl("basic_material", "mainVS", "visualizationInvalid"),
        ],
    })
    # Terrain asset renderables name their sub-meshes' material by member name.
    write_json(os.path.join(GAME, "Terrain", "Materials", "terrainmaterials.json"), {
        "TerrainAsset": hlsl("instanced_object_terrain", "mainVS", "mainPS", [], ["GBUFFER", "SHADOW_PASS", "ALPHA"]),
    })


if __name__ == "__main__":
    default_textures()
    preview_background()
    material_files()
