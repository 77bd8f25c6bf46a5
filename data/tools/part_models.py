"""The part models of the shape database: each part is a few coloured boxes, cylinders and hulls,
low in polygons, inside the part's collision bounds.

A model is written in cells with +Y up and +Z its front, as a seat is placed: a button or a lever
rests its back (-Z) on what it sticks to. Every face samples one swatch of the parts' palette
texture, a single row of PALETTE_SIZE swatches, so a face has its colour however the rows of the
picture are flipped.

Used by make_shape_data.py (meshes and palette) and make_item_icons.py (icons drawn from the same
models).
"""
import math

SWATCH = 8
PALETTE = [
    # Metals and plastics.
    "8a939c", "5d646b", "c9ced3", "2c2f33", "b87333", "d9b44a",
    # Paints.
    "b3261e", "7a1a14", "e8742a", "f2c230", "3c8d2f", "2d6fb7", "1d3f73", "2a9d8f", "e0e0e0", "141414",
    # Wood, cloth and stone.
    "9c6b3c", "6b4423", "c8a06a", "4a4f57", "7b7872", "a39e94",
    # Lights, screens and markings.
    "fff2a8", "ffd24a", "7fe0ff", "38d06c", "0e3b22", "ff3b30", "f5f5f0",
]
PALETTE_SIZE = 32
assert len(PALETTE) <= PALETTE_SIZE


def colour_index(colour):
    return PALETTE.index(colour)


def palette_pixel(x, y):
    index = x // SWATCH
    text = PALETTE[index] if index < len(PALETTE) else "ff00ff"
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def palette_uv(colour):
    return ((colour_index(colour) + 0.5) / PALETTE_SIZE, 0.5)


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def cross(u, w):
    return [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]]


def face_normal(vertices, face):
    a, b, c = (vertices[i] for i in face[:3])
    n = cross(sub(b, a), sub(c, a))
    length = math.sqrt(sum(x * x for x in n)) or 1.0
    return tuple(x / length for x in n)


class Model:
    """Vertices and faces (counter-clockwise seen from outside), each face with its colour."""

    def __init__(self):
        self.vertices = []
        self.faces = []

    def add(self, points, faces, colour):
        base = len(self.vertices)
        self.vertices += [tuple(float(c) for c in p) for p in points]
        for face in faces:
            self.faces.append(([base + i for i in face], colour))
        return self

    def box(self, centre, size, colour):
        cx, cy, cz = centre
        hx, hy, hz = (s * 0.5 for s in size)
        v = [(cx - hx, cy - hy, cz - hz), (cx + hx, cy - hy, cz - hz), (cx + hx, cy + hy, cz - hz),
             (cx - hx, cy + hy, cz - hz), (cx - hx, cy - hy, cz + hz), (cx + hx, cy - hy, cz + hz),
             (cx + hx, cy + hy, cz + hz), (cx - hx, cy + hy, cz + hz)]
        f = [[0, 3, 2, 1], [4, 5, 6, 7], [0, 1, 5, 4], [1, 2, 6, 5], [2, 3, 7, 6], [3, 0, 4, 7]]
        return self.add(v, f, colour)

    def frustum(self, centre, axis, length, r0, r1, colour, segments=12, turn=0.0):
        """A cylinder (r0 == r1) or cone stump along an axis (0 x, 1 y, 2 z): radius r0 at the
        low end, r1 at the high end."""
        c = list(centre)
        v = []
        for i in range(segments):
            t = 2.0 * math.pi * i / segments + turn
            for end, r in ((-0.5, r0), (0.5, r1)):
                a, b = r * math.cos(t), r * math.sin(t)
                p = [0.0, 0.0, 0.0]
                # (a, b, along) in a right-handed frame whose third axis is the cylinder's.
                u, w = [(1, 2), (2, 0), (0, 1)][axis]
                p[u], p[w], p[axis] = a, b, end * length
                v.append(tuple(p[k] + c[k] for k in range(3)))
        f = []
        for i in range(segments):
            j = (i + 1) % segments
            f.append([2 * i, 2 * j, 2 * j + 1, 2 * i + 1])
        f.append([2 * i for i in reversed(range(segments))])
        f.append([2 * i + 1 for i in range(segments)])
        return self.add(v, f, colour)

    def cylinder(self, centre, axis, length, radius, colour, segments=12, turn=0.0):
        return self.frustum(centre, axis, length, radius, radius, colour, segments, turn)

    def hull(self, half, points, faces, colour):
        """A convex hull round the origin; faces wound the wrong way round are turned."""
        v = [tuple(p[i] * half[i] for i in range(3)) for p in points]
        turned = []
        for face in faces:
            a, b, c = (v[i] for i in face[:3])
            n = cross(sub(b, a), sub(c, a))
            centre = [sum(v[i][k] for i in face) / len(face) for k in range(3)]
            turned.append(face if sum(n[k] * centre[k] for k in range(3)) >= 0 else list(reversed(face)))
        return self.add(v, turned, colour)

    def bounds(self):
        lo = [min(v[i] for v in self.vertices) for i in range(3)]
        hi = [max(v[i] for v in self.vertices) for i in range(3)]
        return lo, hi

    def obj(self, name):
        lines = ["# " + name, "o " + name]
        for v in self.vertices:
            lines.append("v %.5f %.5f %.5f" % v)
        used = sorted({colour for _, colour in self.faces}, key=colour_index)
        for face, _ in self.faces:
            lines.append("vn %.5f %.5f %.5f" % face_normal(self.vertices, face))
        for colour in used:
            lines.append("vt %.5f %.5f" % palette_uv(colour))
        for fi, (face, colour) in enumerate(self.faces):
            t = used.index(colour) + 1
            lines.append("f " + " ".join("%d/%d/%d" % (vi + 1, t, fi + 1) for vi in face))
        return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------------------------
# Colours by name

STEEL, DARK_STEEL, CHROME, BLACK_METAL, COPPER, BRASS = PALETTE[0:6]
RED, DARK_RED, ORANGE, YELLOW, GREEN, BLUE, NAVY, TEAL, WHITE, BLACK = PALETTE[6:16]
WOOD, DARK_WOOD, LIGHT_WOOD, SLATE, STONE, LIGHT_STONE = PALETTE[16:22]
LAMP, AMBER, GLASS, LED, SCREEN, SIGNAL, PAPER = PALETTE[22:29]

WEDGE_POINTS = [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1), (-1, -1, 1), (1, -1, 1)]
WEDGE_FACES = [[0, 3, 2, 1], [0, 1, 5, 4], [1, 2, 5], [3, 0, 4], [2, 3, 4, 5]]
OCTA_POINTS = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
OCTA_FACES = [[0, 2, 4], [2, 1, 4], [1, 3, 4], [3, 0, 4], [2, 0, 5], [1, 2, 5], [3, 1, 5], [0, 3, 5]]
# A rock: an octahedron with its corners cut, a little uneven.
ROCK_POINTS = [(0.55, 0.9, 0.35), (-0.6, 0.85, 0.4), (-0.5, 0.95, -0.55), (0.5, 0.8, -0.6),
               (1.0, -0.1, 0.0), (0.0, 0.0, 1.0), (-1.0, 0.1, 0.0), (0.0, -0.1, -1.0),
               (0.6, -0.9, 0.5), (-0.55, -0.95, 0.45), (-0.6, -0.9, -0.5), (0.5, -0.95, -0.55)]
ROCK_FACES = [[0, 3, 2, 1], [8, 9, 10, 11], [0, 1, 5], [1, 2, 6], [2, 3, 7], [3, 0, 4],
              [4, 0, 5], [5, 1, 6], [6, 2, 7], [7, 3, 4], [4, 5, 8], [5, 6, 9], [6, 7, 10], [7, 4, 11],
              [5, 9, 8], [6, 10, 9], [7, 11, 10], [4, 8, 11]]


def plate_and_box(m, depth, colour):
    """The back plate a sticky part rests on: at -Z of a one cell part."""
    return m.box((0, 0, -0.5 + depth / 2), (0.96, 0.96, depth), colour)


def steering_wheel(m, centre, radius, colour):
    # A ring of short boxes round the z axis, the rim of a wheel facing the driver (-Z).
    cx, cy, cz = centre
    pieces = 10
    for i in range(pieces):
        t = 2.0 * math.pi * (i + 0.5) / pieces
        x, y = radius * math.cos(t), radius * math.sin(t)
        size = 2.0 * math.pi * radius / pieces
        horizontal = abs(math.cos(t)) < 0.7
        m.box((cx + x, cy + y, cz), (size if horizontal else 0.16, 0.16 if horizontal else size, 0.14), colour)
    m.box((cx, cy, cz), (0.3, 0.3, 0.16), BLACK)


def model_for(name):
    m = Model()
    if name == "obj_beam":  # an I beam along z
        m.box((0, 0.42, 0), (1, 0.16, 4), STEEL).box((0, -0.42, 0), (1, 0.16, 4), STEEL)
        m.box((0, 0, 0), (0.22, 0.7, 4), DARK_STEEL)
    elif name == "obj_pipe":
        m.cylinder((0, 0, 0), 2, 3.4, 0.78, COPPER, 16)
        for z in (-1.7, 1.7):
            m.cylinder((0, 0, z), 2, 0.6, 1.0, BRASS, 16)
        m.cylinder((0, 0, 1.99), 2, 0.02, 0.55, BLACK_METAL, 16)
        m.cylinder((0, 0, -1.99), 2, 0.02, 0.55, BLACK_METAL, 16)
    elif name == "obj_wheel":  # a tyre round x with its rim and hub
        m.cylinder((0, 0, 0), 0, 0.9, 2.5, BLACK, 20)
        m.cylinder((0, 0, 0), 0, 0.96, 1.55, CHROME, 20)
        m.cylinder((0, 0, 0), 0, 1.0, 0.55, DARK_STEEL, 10)
        for i in range(5):
            t = 2.0 * math.pi * i / 5
            m.box((0.47, 1.0 * math.sin(t), 1.0 * math.cos(t)), (0.06, 0.36, 0.36), BLACK_METAL)
    elif name == "obj_wedge":
        m.hull((1, 1, 1), WEDGE_POINTS, WEDGE_FACES, YELLOW)
        m.box((0, -0.95, 0), (2, 0.1, 2), DARK_STEEL)
    elif name == "obj_bracket":  # an L: an upright plate and a foot, with two bolts
        m.box((0, 0, -0.4), (1, 2, 0.2), DARK_STEEL).box((0, -0.9, 0.05), (1, 0.2, 0.9), DARK_STEEL)
        for y in (-0.3, 0.5):
            m.cylinder((0, y, -0.25), 2, 0.1, 0.15, CHROME, 8)
    elif name == "jnt_bearing":  # a square foot with a turning disc on it
        plate_and_box(m, 0.25, DARK_STEEL)
        m.cylinder((0, 0, 0.05), 2, 0.3, 0.45, ORANGE, 16)
        m.cylinder((0, 0, 0.33), 2, 0.34, 0.2, CHROME, 12)
    elif name == "jnt_spring":  # a coil between two plates
        plate_and_box(m, 0.12, DARK_STEEL)
        for i in range(5):
            m.cylinder((0, 0, -0.3 + 0.15 * i), 2, 0.08, 0.38, GREEN if i % 2 == 0 else BLACK_METAL, 12)
        m.box((0, 0, 0.44), (0.8, 0.8, 0.12), DARK_STEEL)
    elif name == "jnt_piston":  # a barrel on a foot and its rod
        plate_and_box(m, 0.15, DARK_STEEL)
        m.cylinder((0, 0, -0.1), 2, 0.5, 0.38, BLUE, 12)
        m.cylinder((0, 0, 0.3), 2, 0.4, 0.16, CHROME, 10)
        m.box((0, 0, 0.46), (0.5, 0.5, 0.08), DARK_STEEL)
    elif name == "int_engine_gas":  # an engine block, cylinder heads, pulley and belt in front, exhaust
        m.box((0, -0.6, -0.2), (2.6, 1.8, 2.4), RED)
        m.box((0, -1.4, -0.2), (3.0, 0.2, 2.6), DARK_STEEL)
        for x in (-0.75, 0.75):
            m.box((x, 0.75, -0.35), (1.1, 0.9, 2.0), CHROME)
            m.box((x, 1.3, -0.35), (0.9, 0.2, 1.7), BLACK_METAL)
        m.cylinder((0, -0.2, 1.2), 2, 0.3, 0.9, BLACK, 16)
        m.cylinder((0, -0.2, 1.37), 2, 0.08, 0.35, CHROME, 10)
        m.cylinder((1.2, 0.3, -1.1), 0, 0.6, 0.2, BLACK_METAL, 8)
    elif name == "int_engine_electric":  # a motor drum along x on feet, its shaft out of the front
        m.cylinder((-0.1, 0.1, -0.1), 0, 2.2, 0.82, BLUE, 16)
        m.cylinder((-1.25, 0.1, -0.1), 0, 0.3, 0.6, NAVY, 16)
        for x in (-0.6, 0.0, 0.6):
            m.cylinder((x, 0.1, -0.1), 0, 0.08, 0.88, NAVY, 16)
        m.cylinder((1.2, 0.1, -0.1), 0, 0.6, 0.16, CHROME, 8)
        m.box((-0.1, -0.85, -0.1), (2.0, 0.3, 1.6), DARK_STEEL)
        m.box((-0.1, 0.5, 0.7), (0.7, 0.5, 0.5), BLACK_METAL)
    elif name == "int_engine_generic":  # a small green motor with a pulley
        m.box((0, -0.15, -0.2), (1.6, 1.5, 1.4), GREEN)
        m.box((0, -0.95, -0.2), (2.0, 0.1, 1.6), DARK_STEEL)
        m.box((0, 0.75, -0.3), (1.2, 0.3, 1.0), BLACK_METAL)
        m.cylinder((0, -0.2, 0.75), 2, 0.4, 0.6, BLACK, 14)
        m.cylinder((0, -0.2, 0.96), 2, 0.06, 0.25, CHROME, 8)
    elif name == "int_driverseat":  # a seat on a frame, a steering wheel in front of it
        m.box((0, -1.25, -0.3), (2.6, 0.5, 2.2), DARK_STEEL)
        m.box((0, -0.75, -0.35), (2.4, 0.5, 2.0), BLACK)
        m.box((0, 0.3, -1.25), (2.4, 2.3, 0.4), BLACK)
        m.box((0, 1.35, -1.25), (1.2, 0.3, 0.3), DARK_STEEL)
        m.box((0, -0.2, 1.2), (0.25, 1.5, 0.25), DARK_STEEL)
        steering_wheel(m, (0, 0.7, 1.25), 0.65, RED)
    elif name == "int_seat":  # a cushioned seat with a back on four legs
        for x in (-1.2, 1.2):
            for z in (-0.8, 0.8):
                m.box((x, -1.1, z), (0.2, 0.8, 0.2), DARK_STEEL)
        m.box((0, -0.45, 0.05), (2.8, 0.5, 1.9), NAVY)
        m.box((0, 0.55, -0.8), (2.8, 1.9, 0.4), NAVY)
        m.box((0, -0.7, 0.05), (3.0, 0.1, 1.9), DARK_STEEL)
    elif name == "int_sequence":  # a panel with rows of step lights
        m.box((0, 0, -0.2), (2, 2, 0.6), SLATE)
        for row in range(3):
            for col in range(4):
                on = (row + col) % 3 == 0
                m.box((-0.66 + 0.44 * col, 0.55 - 0.5 * row, 0.2), (0.3, 0.3, 0.2), LED if on else SCREEN)
        m.box((0, -0.8, 0.15), (1.6, 0.2, 0.1), ORANGE)
    elif name == "int_button":  # a round red button in a square socket
        plate_and_box(m, 0.3, DARK_STEEL)
        m.cylinder((0, 0, -0.1), 2, 0.2, 0.38, BLACK, 12)
        m.cylinder((0, 0, 0.1), 2, 0.25, 0.3, RED, 12)
    elif name == "int_lever":  # a toggle in a slotted base, its stick leaning up with a knob
        plate_and_box(m, 0.25, DARK_STEEL)
        m.box((0, 0, -0.66), (0.26, 0.7, 0.12), BLACK)
        for i in range(6):
            m.box((0, 0.05 + 0.06 * i, -0.65 + 0.23 * i), (0.12, 0.12, 0.24), CHROME)
        m.box((0, 0.36, 0.8), (0.34, 0.28, 0.34), RED)
    elif name == "int_sensor":  # a dark box with a big lens
        m.box((0, 0, -0.1), (1, 1, 0.8), SLATE)
        m.cylinder((0, 0, 0.38), 2, 0.16, 0.36, BLACK, 12)
        m.cylinder((0, 0, 0.46), 2, 0.08, 0.26, GLASS, 12)
        m.box((0.32, 0.32, 0.33), (0.14, 0.14, 0.1), LED)
    elif name == "int_thruster":  # a body and a flaring nozzle towards -Z
        m.cylinder((0, 0, 1.1), 2, 1.8, 1.2, DARK_STEEL, 16)
        m.cylinder((0, 0, 1.5), 2, 0.3, 1.3, ORANGE, 16)
        m.frustum((0, 0, -0.85), 2, 2.1, 1.5, 0.8, BLACK_METAL, 16)
        m.cylinder((0, 0, -1.95), 2, 0.1, 1.1, ORANGE, 16)
    elif name == "int_radio":  # a cabinet with a speaker grille and a dial
        m.box((0, 0, -0.1), (2, 1, 0.8), DARK_WOOD)
        m.cylinder((-0.45, 0, 0.32), 2, 0.1, 0.34, BLACK, 14)
        m.box((0.5, 0.15, 0.33), (0.7, 0.3, 0.08), AMBER)
        m.cylinder((0.5, -0.22, 0.35), 2, 0.14, 0.12, CHROME, 8)
        m.cylinder((0.85, 0.45, 0), 1, 0.1, 0.05, CHROME, 6)
    elif name == "int_horn":  # a flared bell pointing up
        m.cylinder((0, -0.85, 0), 1, 0.3, 0.55, BLACK_METAL, 14)
        m.frustum((0, 0.05, 0), 1, 1.5, 0.35, 0.98, BRASS, 16)
        m.cylinder((0, 0.82, 0), 1, 0.06, 0.7, BLACK, 16)
    elif name == "int_tone":  # a speaker cube: cone and dust cap
        m.box((0, 0, -0.1), (1, 1, 0.8), TEAL)
        m.frustum((0, 0, 0.35), 2, 0.1, 0.4, 0.44, BLACK, 14)
        m.cylinder((0, 0, 0.44), 2, 0.12, 0.14, CHROME, 10)
    elif name == "int_logic":  # a chip with pins and a bright gate mark
        m.box((0, -0.2, 0), (0.9, 0.4, 0.9), BLACK)
        for i in range(4):
            for x in (-0.47, 0.47):
                m.box((x, -0.35, -0.33 + 0.22 * i), (0.06, 0.2, 0.1), CHROME)
        m.box((0, 0.05, 0), (0.5, 0.1, 0.5), SIGNAL)
        m.box((0, 0.12, 0), (0.2, 0.1, 0.2), PAPER)
    elif name == "int_timer":  # an upright case with a clock face and its hands
        m.box((0, 0, -0.15), (1, 2, 0.7), ORANGE)
        m.cylinder((0, 0.3, 0.25), 2, 0.1, 0.42, PAPER, 16)
        m.box((0, 0.45, 0.31), (0.06, 0.3, 0.04), BLACK)
        m.box((0.1, 0.3, 0.31), (0.22, 0.06, 0.04), BLACK)
        m.box((0, -0.6, 0.25), (0.6, 0.3, 0.1), SCREEN)
    elif name == "int_particlepreview":  # a base shooting up a spray of sparks
        m.box((0, -0.38, 0), (0.9, 0.24, 0.9), DARK_STEEL)
        m.frustum((0, -0.1, 0), 1, 0.3, 0.25, 0.1, BLACK_METAL, 8)
        for i, (x, y, z) in enumerate([(0, 0.15, 0), (0.2, 0.3, 0.1), (-0.2, 0.35, -0.1), (0.1, 0.42, -0.25), (-0.15, 0.2, 0.25)]):
            m.box((x, y, z), (0.12, 0.12, 0.12), (AMBER, LAMP, ORANGE)[i % 3])
    elif name == "int_spotlight":  # a lamp housing with a bright glass
        m.box((0, -0.4, -0.1), (0.8, 0.2, 0.6), DARK_STEEL)
        m.cylinder((0, 0.05, -0.05), 2, 0.8, 0.42, BLACK_METAL, 14)
        m.cylinder((0, 0.02, 0.38), 2, 0.24, 0.46, CHROME, 14)
        m.cylinder((0, 0.02, 0.48), 2, 0.04, 0.38, LAMP, 14)
    elif name == "int_pointlight":  # a glowing gem in a cage
        m.hull((0.8, 0.8, 0.8), OCTA_POINTS, OCTA_FACES, LAMP)
        m.box((0, -0.92, 0), (0.7, 0.16, 0.7), BRASS)
        m.box((0, 0.92, 0), (0.4, 0.16, 0.4), BRASS)
    elif name == "int_scripted":  # a purple module with lines of code
        m.box((0, 0, -0.1), (1, 1, 0.8), SLATE)
        for i, (w, c) in enumerate([(0.6, LED), (0.4, GLASS), (0.7, PAPER), (0.3, LED)]):
            m.box((-0.35 + w / 2, 0.3 - 0.2 * i, 0.32), (w, 0.1, 0.04), c)
        m.box((0, -0.48, 0), (1, 0.04, 1), TEAL)
    elif name == "int_door":  # a hatch: a plank door lying in its frame, a handle on top
        m.box((0, -0.1, 0), (2, 0.6, 4), DARK_WOOD)
        for z in (-1.4, -0.45, 0.45, 1.4):
            m.box((0, 0.25, z), (1.8, 0.1, 0.85), WOOD)
        for z in (-1.2, 1.2):
            m.box((0, 0.33, z), (1.9, 0.06, 0.2), BLACK_METAL)
        m.box((0, 0.42, 0), (0.6, 0.16, 0.14), BRASS)
    elif name == "int_counter":  # a box with a number display
        m.box((0, 0, -0.1), (1, 1, 0.8), STEEL)
        m.box((0, 0.1, 0.32), (0.8, 0.5, 0.06), SCREEN)
        for i in range(3):
            m.box((-0.24 + 0.24 * i, 0.1, 0.36), (0.12, 0.3, 0.04), LED)
        m.box((0, -0.32, 0.32), (0.3, 0.14, 0.1), WHITE)
    elif name == "int_rangefinder":  # a red lens tube on a grey box
        m.box((0, -0.2, -0.1), (1, 0.6, 0.8), LIGHT_STONE)
        m.cylinder((0, 0.22, 0.05), 2, 0.9, 0.2, BLACK_METAL, 10)
        m.cylinder((0, 0.22, 0.48), 2, 0.04, 0.14, SIGNAL, 10)
    elif name == "int_charge":  # sticks of explosive tied to a timer box
        # Orange, not red: the demolition run measures its red crate by hue beside the charge.
        for x, y in ((-0.55, -0.45), (0, -0.45), (0.55, -0.45), (-0.28, 0.05), (0.28, 0.05)):
            m.cylinder((x, y, 0), 2, 1.9, 0.28, ORANGE, 10)
        m.box((0, -0.45, 0), (1.9, 0.2, 0.2), BLACK)
        m.box((0, 0.6, 0.1), (1.1, 0.5, 0.8), BLACK)
        m.box((0, 0.6, 0.52), (0.6, 0.25, 0.04), LED)
    elif name == "int_bearingdriver":  # a geared disc on a motor base
        m.box((0, -0.3, 0), (1, 0.4, 1), YELLOW)
        m.cylinder((0, 0.2, 0), 1, 0.3, 0.36, DARK_STEEL, 12)
        for i in range(8):
            t = 2.0 * math.pi * i / 8
            m.box((0.4 * math.cos(t), 0.2, 0.4 * math.sin(t)), (0.16, 0.26, 0.16), DARK_STEEL)
        m.cylinder((0, 0.42, 0), 1, 0.16, 0.12, CHROME, 8)
    elif name == "int_terminal":  # a screen over a keyboard
        m.box((0, 0.3, -0.3), (1.8, 1.3, 1.2), LIGHT_STONE)
        m.box((0, 0.35, 0.32), (1.5, 1.0, 0.04), SCREEN)
        m.box((-0.3, 0.55, 0.35), (0.8, 0.1, 0.04), LED)
        m.box((0, -0.75, 0.3), (1.8, 0.3, 1.1), WHITE)
        m.box((0, -0.58, 0.35), (1.5, 0.06, 0.8), BLACK)
    elif name == "int_target":  # rings of a target board
        m.box((0, 0, -0.3), (2, 2, 0.4), LIGHT_WOOD)
        for i, (r, c) in enumerate([(0.95, WHITE), (0.72, RED), (0.48, WHITE), (0.25, RED)]):
            m.cylinder((0, 0, -0.05 + 0.1 * i), 2, 0.1, r, c, 16)
    elif name == "obj_crate":  # planks with a dark frame
        m.box((0, 0, 0), (1.8, 1.8, 1.8), LIGHT_WOOD)
        for a in (-0.92, 0.92):
            for b in (-0.92, 0.92):
                m.box((a, 0, b), (0.16, 2, 0.16), DARK_WOOD)
                m.box((a, b, 0), (0.16, 0.16, 2), DARK_WOOD)
                m.box((0, a, b), (2, 0.16, 0.16), DARK_WOOD)
        m.box((0, 0, 0.92), (1.7, 0.2, 0.08), DARK_WOOD)
    elif name == "int_chest":  # a box with a rounded lid, bands and a lock
        m.box((0, -0.35, 0), (2, 1.3, 1.8), WOOD)
        m.cylinder((0, 0.4, 0), 0, 2, 0.6, DARK_WOOD, 12)
        for x in (-0.7, 0.7):
            m.box((x, -0.3, 0), (0.14, 1.4, 1.84), BRASS)
        m.box((0, 0.05, 0.92), (0.3, 0.4, 0.1), BRASS)
    elif name == "hvs_stone":
        m.hull((0.95, 0.9, 0.95), ROCK_POINTS, ROCK_FACES, STONE)
        m.box((0.3, 0.7, 0.2), (0.4, 0.2, 0.3), LIGHT_STONE)
    else:
        raise KeyError("no model for the part %s" % name)
    return m


def check_inside(name, model, half):
    """A model never reaches out of its part's collision bounds (by a hair for rounding)."""
    lo, hi = model.bounds()
    for axis in range(3):
        if lo[axis] < -half[axis] - 1e-4 or hi[axis] > half[axis] + 1e-4:
            raise ValueError("the model of %s leaves its bounds on axis %d: %.3f..%.3f, bounds +-%.3f"
                             % (name, axis, lo[axis], hi[axis], half[axis]))
