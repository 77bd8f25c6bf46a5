#!/usr/bin/env python3
"""Writes the sky and environment data of the game data folder: the sky dome mesh (OBJ), the sky
colour ramp, the lighting gradient and the six faces of the flat environment cube map (TGA).

Run from anywhere: python3 data/tools/make_sky_data.py
Every run writes the same files.
"""
import math
import os
import struct

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
GAME = os.path.join(ROOT, "Data")

# Colours as (r, g, b) in 0..255. The horizon matches the frame's default clear colour.
ZENITH = (62, 132, 222)
HORIZON = (145, 247, 255)
GROUND = (96, 104, 96)


def write_tga(path, width, height, pixel):
    """Uncompressed 32-bit TGA, rows stored top row first (descriptor bit 5)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b, a = pixel(x, y)
            rows += bytes((b, g, r, a))
    with open(path, "wb") as f:
        f.write(header + rows)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def sky_colour(elevation):
    """Colour at an elevation from -1 (straight down) to 1 (straight up)."""
    if elevation >= 0.0:
        return mix(HORIZON, ZENITH, math.sqrt(elevation))
    return mix(HORIZON, GROUND, min(1.0, -elevation * 4.0))


def write_sky_ramp():
    # v = 0 at the zenith, 1 straight down; the sky shader samples it by elevation.
    height = 256

    def pixel(x, y):
        elevation = 1.0 - 2.0 * (y / (height - 1))
        return sky_colour(elevation) + (255,)

    write_tga(os.path.join(GAME, "Textures", "Sky", "sky.tga"), 4, height, pixel)


def write_gradient():
    # Sun light by the surface's facing (u from away to towards the sun): a dim cool ambient
    # rising to warm full light.
    width = 256

    def pixel(x, y):
        t = x / (width - 1)
        colour = mix((70, 78, 96), (255, 246, 228), t)
        return colour + (255,)

    write_tga(os.path.join(GAME, "Textures", "Gradients", "gradient.tga"), width, 1, pixel)


def write_flat_cube_map():
    size = 128
    # Face direction for (s, t) in -1..1, in the usual cube-map face order.
    faces = {
        "rt": lambda s, t: (1.0, -t, -s),
        "lf": lambda s, t: (-1.0, -t, s),
        "up": lambda s, t: (s, 1.0, t),
        "dn": lambda s, t: (s, -1.0, -t),
        "fr": lambda s, t: (s, -t, 1.0),
        "bk": lambda s, t: (-s, -t, -1.0),
    }
    for name, direction in faces.items():
        def pixel(x, y, direction=direction):
            s = 2.0 * (x + 0.5) / size - 1.0
            t = 2.0 * (y + 0.5) / size - 1.0
            dx, dy, dz = direction(s, t)
            # The cube map's y axis is up.
            elevation = dy / math.sqrt(dx * dx + dy * dy + dz * dz)
            return sky_colour(elevation) + (255,)

        write_tga(os.path.join(GAME, "Textures", "CubeMaps", "cubemap_flat_%s.tga" % name), size, size, pixel)


def write_sky_dome():
    """A unit dome (z up) seen from inside: rings of latitude from the zenith down to slightly
    below the horizon, so the ground edge is covered. Faces wind counter-clockwise seen from the
    centre."""
    rings, segments = 12, 32
    lowest = -0.15  # elevation of the last ring, as a fraction of a right angle
    lines = ["# Sky dome of radius 1 around the origin, z up, faces towards the centre.", "o SkyDome"]
    vertices = []
    for ring in range(rings + 1):
        elevation = (1.0 - ring * (1.0 - lowest) / rings) * math.pi / 2.0
        for segment in range(segments + 1):
            azimuth = 2.0 * math.pi * segment / segments
            x = math.cos(elevation) * math.cos(azimuth)
            y = math.cos(elevation) * math.sin(azimuth)
            z = math.sin(elevation)
            vertices.append((x, y, z, segment / segments, ring / rings))
    for x, y, z, _, _ in vertices:
        lines.append("v %.6f %.6f %.6f" % (x, y, z))
    for _, _, _, u, v in vertices:
        lines.append("vt %.6f %.6f" % (u, v))
    for x, y, z, _, _ in vertices:
        lines.append("vn %.6f %.6f %.6f" % (-x, -y, -z))
    stride = segments + 1
    for ring in range(rings):
        for segment in range(segments):
            a = ring * stride + segment + 1
            b = a + 1
            c = a + stride
            d = c + 1
            # Seen from the centre, azimuth grows to the left: a -> b -> c and b -> d -> c turn
            # counter-clockwise.
            lines.append("f %d/%d/%d %d/%d/%d %d/%d/%d" % (a, a, a, b, b, b, c, c, c))
            lines.append("f %d/%d/%d %d/%d/%d %d/%d/%d" % (b, b, b, d, d, d, c, c, c))
    path = os.path.join(GAME, "Mesh", "skydome.obj")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    write_sky_dome()
    write_sky_ramp()
    write_gradient()
    write_flat_cube_map()


if __name__ == "__main__":
    main()
