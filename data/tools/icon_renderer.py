"""A small software renderer for the item icons: draws a mesh (OBJ text, as the shape database's
parts have them) or a textured cube with flat lighting and a depth buffer, seen from the front
right and above, fitted into the icon and smoothed by drawing at SAMPLES times the size.

A part's faces take their colour from the texture at their first corner's texture coordinate
(the parts' palette gives each face one colour); a block's cube samples its picture across each
face, tiled as often as the block's tiling says.
"""
import math
import struct
import zlib

SAMPLES = 3
YAW = math.radians(35.0)
PITCH = math.radians(28.0)
# Towards the light, in view space (x right, y up, z towards the viewer).
LIGHT = (-0.45, 0.75, 0.5)


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit grey, RGB or RGBA PNG without interlacing."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG picture" % path)
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour_type not in (0, 2, 6):
                raise ValueError("%s: only 8-bit grey, RGB or RGBA pictures are read" % path)
            channels = {0: 1, 2: 3, 6: 4}[colour_type]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        if channels == 1:
            rows.append([(level, level, level) for level in line])
        else:
            rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


class Texture:
    def __init__(self, path):
        self.width, self.height, self.rows = read_png(path)

    def sample(self, u, v):
        x = int(u * self.width) % self.width
        y = int(v * self.height) % self.height
        return self.rows[y][x]


def read_obj(text):
    """(vertices, texture coordinates, faces as lists of (vertex, texture coordinate) indexes)."""
    vertices, uvs, faces = [], [], []
    for line in text.splitlines():
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "v":
            vertices.append(tuple(float(p) for p in parts[1:4]))
        elif parts[0] == "vt":
            uvs.append((float(parts[1]), float(parts[2])))
        elif parts[0] == "f":
            corners = []
            for corner in parts[1:]:
                fields = corner.split("/")
                corners.append((int(fields[0]) - 1, int(fields[1]) - 1 if len(fields) > 1 and fields[1] else -1))
            faces.append(corners)
    return vertices, uvs, faces


def view(point):
    """Turned about the up axis, then tipped towards the viewer."""
    x, y, z = point
    cy, sy, cp, sp = math.cos(YAW), math.sin(YAW), math.cos(PITCH), math.sin(PITCH)
    x, z = x * cy - z * sy, x * sy + z * cy
    y, z = y * cp - z * sp, y * sp + z * cp
    return (x, y, z)


def normalised(v):
    length = math.sqrt(sum(c * c for c in v)) or 1.0
    return tuple(c / length for c in v)


LIGHT_DIRECTION = normalised(LIGHT)


class Picture:
    """The icon as drawn: size x size pixels of (r, g, b, a)."""

    def __init__(self, size, pixels):
        self.size = size
        self.pixels = pixels

    def pixel(self, x, y):
        return self.pixels[y * self.size + x]


def render(triangles, size, margin=3):
    """triangles: ((p0, p1, p2), colour(u, v) -> (r, g, b), (uv0, uv1, uv2)) with points in model
    space. Returns a Picture."""
    big = size * SAMPLES
    projected = []
    for points, colour, uvs in triangles:
        q = [view(p) for p in points]
        e1 = [q[1][i] - q[0][i] for i in range(3)]
        e2 = [q[2][i] - q[0][i] for i in range(3)]
        n = normalised((e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]))
        if n[2] <= 0.0:
            continue  # facing away
        light = 0.45 + 0.55 * max(0.0, sum(n[i] * LIGHT_DIRECTION[i] for i in range(3)))
        projected.append((q, colour, uvs, light))
    if not projected:
        return Picture(size, [(0, 0, 0, 0)] * (size * size))
    xs = [p[0] for q, _, _, _ in projected for p in q]
    ys = [p[1] for q, _, _, _ in projected for p in q]
    span = max(max(xs) - min(xs), max(ys) - min(ys), 1e-6)
    scale = (size - 2 * margin) * SAMPLES / span
    ox = big / 2 - (max(xs) + min(xs)) / 2 * scale
    oy = big / 2 + (max(ys) + min(ys)) / 2 * scale
    depth = [-1e30] * (big * big)
    colours = [None] * (big * big)
    for q, colour, uvs, light in projected:
        s = [(ox + p[0] * scale, oy - p[1] * scale, p[2]) for p in q]
        area = (s[1][0] - s[0][0]) * (s[2][1] - s[0][1]) - (s[2][0] - s[0][0]) * (s[1][1] - s[0][1])
        if abs(area) < 1e-9:
            continue
        x0, x1 = max(0, int(min(p[0] for p in s))), min(big - 1, int(max(p[0] for p in s)) + 1)
        y0, y1 = max(0, int(min(p[1] for p in s))), min(big - 1, int(max(p[1] for p in s)) + 1)
        for py in range(y0, y1 + 1):
            cy = py + 0.5
            for px in range(x0, x1 + 1):
                cx = px + 0.5
                w0 = ((s[1][0] - cx) * (s[2][1] - cy) - (s[2][0] - cx) * (s[1][1] - cy)) / area
                w1 = ((s[2][0] - cx) * (s[0][1] - cy) - (s[0][0] - cx) * (s[2][1] - cy)) / area
                w2 = 1.0 - w0 - w1
                if w0 < 0 or w1 < 0 or w2 < 0:
                    continue
                z = w0 * s[0][2] + w1 * s[1][2] + w2 * s[2][2]
                index = py * big + px
                if z <= depth[index]:
                    continue
                depth[index] = z
                u = w0 * uvs[0][0] + w1 * uvs[1][0] + w2 * uvs[2][0]
                v = w0 * uvs[0][1] + w1 * uvs[1][1] + w2 * uvs[2][1]
                r, g, b = colour(u, v)
                colours[index] = (r * light, g * light, b * light)
    pixels = []
    n = SAMPLES * SAMPLES
    for y in range(size):
        for x in range(size):
            total, covered = [0.0, 0.0, 0.0], 0
            for sy in range(SAMPLES):
                row = (y * SAMPLES + sy) * big + x * SAMPLES
                for sx in range(SAMPLES):
                    c = colours[row + sx]
                    if c is not None:
                        covered += 1
                        for i in range(3):
                            total[i] += c[i]
            if covered == 0:
                pixels.append((0, 0, 0, 0))
            else:
                pixels.append(tuple(min(255, int(round(t / covered))) for t in total) + (255 * covered // n,))
    return Picture(size, pixels)


def mesh_triangles(obj_text, texture, tint=(255, 255, 255)):
    """A part's mesh, each face in the texture's colour at its first corner, times the tint."""
    vertices, uvs, faces = read_obj(obj_text)
    triangles = []
    for face in faces:
        uv = uvs[face[0][1]] if face[0][1] >= 0 else (0.0, 0.0)
        r, g, b = texture.sample(uv[0], uv[1]) if texture else (200, 200, 200)
        rgb = (r * tint[0] / 255.0, g * tint[1] / 255.0, b * tint[2] / 255.0)
        for i in range(1, len(face) - 1):
            points = (vertices[face[0][0]], vertices[face[i][0]], vertices[face[i + 1][0]])
            triangles.append((points, lambda u, v, c=rgb: c, ((0, 0), (0, 0), (0, 0))))
    return triangles


def cube_triangles(texture, repeats=1.0, tint=(255, 255, 255)):
    """A unit cube, each face showing the texture (repeats times across it) times the tint."""
    h = 0.5
    corners = [(-h, -h, -h), (h, -h, -h), (h, h, -h), (-h, h, -h), (-h, -h, h), (h, -h, h), (h, h, h), (-h, h, h)]
    quads = [[0, 3, 2, 1], [4, 5, 6, 7], [0, 1, 5, 4], [1, 2, 6, 5], [2, 3, 7, 6], [3, 0, 4, 7]]
    square = [(0, 0), (1, 0), (1, 1), (0, 1)]
    triangles = []

    def colour(u, v):
        r, g, b = texture.sample(u * repeats, v * repeats)
        return (r * tint[0] / 255.0, g * tint[1] / 255.0, b * tint[2] / 255.0)

    for quad in quads:
        for a, b, c in ((0, 1, 2), (0, 2, 3)):
            triangles.append(((corners[quad[a]], corners[quad[b]], corners[quad[c]]), colour,
                              (square[a], square[b], square[c])))
    return triangles
