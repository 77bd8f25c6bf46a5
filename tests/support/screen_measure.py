#!/usr/bin/env python3
"""Measures screenshots in the X window dump format (as `xwd -root` writes them), for the Xvfb
runs of the game program. Plain Python: no imaging library is needed.

  screen_measure.py magenta SHOT        -> "<pixels> <centre x> <centre y> <top> <bottom>" of the
                                           magenta pixels (rows counted from the top)
  screen_measure.py hue SHOT DEGREES [X0 Y0 X1 Y1]
                                        -> "<pixels> <centre x> <centre y>" of the strongly
                                           coloured pixels within 12 degrees of that hue
  screen_measure.py tint SHOT RRGGBB [X0 Y0 X1 Y1]
                                        -> "<pixels> <centre x> <centre y> <top> <bottom> <left>
                                           <right>" of the pixels whose red and blue stand off
                                           their green as the colour's do (a faint grey's tint)
  screen_measure.py extent SHOT warm|cool [X0 Y0 X1 Y1]
                                        -> "<pixels> <left> <top> <right> <bottom>" of the warm
                                           pixels (skin, hair, an orange shirt) or the cool ones (a
                                           grey or dark blue part, trousers), the box leaving out
                                           the outer 2 % on each side
  screen_measure.py coloured SHOT X0 Y0 X1 Y1
                                        -> the strongly coloured pixels of any hue inside the box
                                           (as hue counts them): a model in its colours, not grey
  screen_measure.py shades SHOT DEGREES [X0 Y0 X1 Y1]
                                        -> how many brightness levels (of 32) those pixels show
  screen_measure.py png SHOT OUT.png    -> the shot as a PNG picture, for a look by eye
  screen_measure.py moved A B DEGREES   -> "<distance> <pixels in A> <pixels in B>": how far the centre
                                           of the strongly coloured pixels of that hue moved from A
                                           to B (-1 when either has none)
  screen_measure.py differs A B [X0 Y0 X1 Y1]
                                        -> the fraction of pixels (inside the box, when given)
                                           whose colour differs by more than a small fuzz
  screen_measure.py runs SHOT X0 Y0 X1 Y1
                                        -> "<runs> <first row> <last row>": the separate runs of
                                           rows with magenta pixels inside the box (a bar seen
                                           end on, cut through, shows two)
  screen_measure.py part SHOT X0 Y0 X1 Y1
                                        -> the fraction of the pixels inside the box that are
                                           magenta
  screen_measure.py pieces SHOT X0 Y0 X1 Y1
                                        -> "<count> <left>-<right> ...": the separate stretches of
                                           columns with magenta pixels inside the box (a beam seen
                                           from the side, cut through, shows two)
  screen_measure.py hole BEFORE AFTER DEGREES [OTHER]
                                        -> "<pixels> <x0> <y0> <x1> <y1> <wx0> <wy0> <wx1> <wy1>":
                                           the pixels of that hue in BEFORE that lost it in AFTER
                                           (and did not take the OTHER hue: something moved in
                                           front) well inside the box of the hue in AFTER, with their
                                           box, and the box of the hue in BEFORE (the wall the
                                           hole is blown in)
  screen_measure.py changes A B X0 Y0 X1 Y1
                                        -> "<fraction> <left> <top> <right> <bottom>" of the
                                           pixels inside the box that differ
  screen_measure.py brightened A B [X0 Y0 X1 Y1]
                                        -> "<brighter> <darker>": the fractions of pixels (inside
                                           the box, when given) that are brighter in B than in A by
                                           more than a small fuzz, and darker
  screen_measure.py white SHOT X0 Y0 X1 Y1
                                        -> the fraction of the pixels inside the box that are
                                           near white (every channel above 225): text over the
                                           world
  screen_measure.py appeared A B RRGGBB X0 Y0 X1 Y1
                                        -> "<pixels> <top> <bottom> <left> <right>" of the pixels
                                           inside the box that differ from A to B and have that
                                           colour in B, lit or shaded (as colour counts them): a
                                           model put down on ground of a like hue
  screen_measure.py clipped SHOT X0 Y0 X1 Y1
                                        -> the fraction of the pixels inside the box with a
                                           channel at full (250 or more): lit ground burnt out,
                                           its shading lost
  screen_measure.py pixel SHOT X Y [X Y ...]
                                        -> "RRGGBB ...": the mean colour of the 5 x 5 pixels about
                                           each point
  screen_measure.py colour SHOT RRGGBB [X0 Y0 X1 Y1]
                                        -> "<pixels> <centre x> <centre y> <top> <bottom> <left>
                                           <right>" of the pixels of that hue, lit or shaded
                                           (inside the box, when given)
  screen_measure.py detail SHOT RRGGBB X0 Y0 X1 Y1
                                        -> "<pairs> <fraction>": of the side by side pairs of
                                           pixels of that colour (as colour counts them) inside the
                                           box, the fraction whose brightness differs by more than
                                           the fuzz: a flat coloured block shows it only along its
                                           edges, a textured one all over its faces
  screen_measure.py tufts A B X0 Y0 X1 Y1
                                        -> "<tufts> <upper> <lower>": the separate patches of
                                           pixels that differ from A to B inside the box (what
                                           showed up) within it, and how many of their pixels lie
                                           in the top and in the bottom quarter of each patch: a
                                           tuft of blades standing on the ground is wider at its
                                           foot than at its points

Every second pixel of every second row is looked at; counts are scaled back to the whole picture.
"""
import os
import struct
import sys
import zlib

FUZZ = 8  # per channel, out of 255: filtering and dithering noise


class Shot:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if len(data) < 100:
            raise ValueError(f"{path}: too short for a window dump")
        head = struct.unpack(">25I", data[:100])
        (header_size, version, _fmt, _depth, width, height, _xoff, byte_order, _unit, _bit_order,
         _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_rgb,
         _map_entries, ncolors) = head[:20]
        if version != 7 or bits_per_pixel != 32:
            raise ValueError(f"{path}: a version {version} dump with {bits_per_pixel} bits per "
                             "pixel; only 32-bit version 7 dumps are read")
        offset = header_size + ncolors * 12
        if len(data) < offset + bytes_per_line * height:
            raise ValueError(f"{path}: the pixels are cut short")
        self.width, self.height = width, height
        self.pixels = data[offset:offset + bytes_per_line * height]
        self.stride = bytes_per_line
        # The byte that holds each channel inside a pixel's four bytes.
        def index(mask):
            shift = (mask & -mask).bit_length() - 1
            byte = shift // 8
            return byte if byte_order == 0 else 3 - byte
        self.r, self.g, self.b = index(red_mask), index(green_mask), index(blue_mask)
        self.mask_out(os.environ.get("VORLIX_SHOT_MASK", ""))

    def mask_out(self, spec):
        """Blackens the boxes of `spec` ("x0 y0 x1 y1" in a 1280 x 720 picture, several joined by
        commas, scaled to this one): the screen's own furniture, such as the quickbar, then counts
        in no measure of what the world shows."""
        boxes = [b.split() for b in spec.split(",") if b.strip()]
        if not boxes:
            return
        pixels = bytearray(self.pixels)
        for b in boxes:
            x0, y0, x1, y1 = (int(v) for v in b)
            x0, x1 = x0 * self.width // 1280, x1 * self.width // 1280
            y0, y1 = y0 * self.height // 720, y1 * self.height // 720
            x0, y0, x1, y1 = self.box((x0, y0, x1, y1))
            for y in range(y0, y1):
                start = y * self.stride + 4 * x0
                pixels[start:start + 4 * (x1 - x0)] = bytes(4 * (x1 - x0))
        self.pixels = bytes(pixels)

    def box(self, box=None):
        x0, y0, x1, y1 = box if box else (0, 0, self.width, self.height)
        return max(0, x0), max(0, y0), min(self.width, x1), min(self.height, y1)

    def rows(self, box=None):
        """(y, x0, reds, greens, blues) of every second row, every second pixel of it."""
        x0, y0, x1, y1 = self.box(box)
        for y in range(y0, y1, 2):
            row = self.pixels[y * self.stride + 4 * x0:y * self.stride + 4 * x1]
            yield y, x0, row[self.r::8], row[self.g::8], row[self.b::8]


def magenta(path):
    shot = Shot(path)
    count = sx = sy = 0
    top, bottom = shot.height, -1
    for y, x0, reds, greens, blues in shot.rows():
        for i, (r, g, b) in enumerate(zip(reds, greens, blues)):
            # Lit or shaded, the landmark keeps red and blue well above green.
            if r > g + 60 and b > g + 60 and abs(r - b) < 90:
                count += 1
                sx += x0 + 2 * i
                sy += y
                top, bottom = min(top, y), max(bottom, y)
    if count == 0:
        return "0 -1 -1 -1 -1"
    return f"{count * 4} {sx / count:.1f} {sy / count:.1f} {top} {bottom}"


def same_size(path_a, path_b):
    a, b = Shot(path_a), Shot(path_b)
    if (a.width, a.height) != (b.width, b.height):
        raise ValueError(f"{path_a} and {path_b} differ in size")
    return a, b


def differs(path_a, path_b, box=None):
    return changes(path_a, path_b, box).split()[0]


def changes(path_a, path_b, box=None):
    a, b = same_size(path_a, path_b)
    total = changed = 0
    left, top, right, bottom = a.width, a.height, -1, -1
    for (y, x0, ra, ga, ba), (_, _, rb, gb, bb) in zip(a.rows(box), b.rows(box)):
        total += len(ra)
        if ra == rb and ga == gb and ba == bb:
            continue
        for i, (r1, g1, b1, r2, g2, b2) in enumerate(zip(ra, ga, ba, rb, gb, bb)):
            if abs(r1 - r2) > FUZZ or abs(g1 - g2) > FUZZ or abs(b1 - b2) > FUZZ:
                changed += 1
                x = x0 + 2 * i
                left, top, right, bottom = min(left, x), min(top, y), max(right, x), max(bottom, y)
    if changed == 0:
        return "0.00000 -1 -1 -1 -1"
    return f"{changed / total:.5f} {left} {top} {right} {bottom}"


def brightened(path_a, path_b, box=None):
    a, b = same_size(path_a, path_b)
    total = brighter = darker = 0
    for (_, _, ra, ga, ba), (_, _, rb, gb, bb) in zip(a.rows(box), b.rows(box)):
        total += len(ra)
        if ra == rb and ga == gb and ba == bb:
            continue
        for r1, g1, b1, r2, g2, b2 in zip(ra, ga, ba, rb, gb, bb):
            step = (r2 + g2 + b2) - (r1 + g1 + b1)
            if step > 3 * FUZZ:
                brighter += 1
            elif step < -3 * FUZZ:
                darker += 1
    if total == 0:
        return "0.00000 0.00000"
    return f"{brighter / total:.5f} {darker / total:.5f}"


def hue_of(r, g, b):
    """(hue in degrees, saturation, value) of an 8-bit colour."""
    high, low = max(r, g, b), min(r, g, b)
    if high == 0 or high == low:
        return 0.0, 0.0, high / 255
    span = high - low
    if high == r:
        hue = 60 * (((g - b) / span) % 6)
    elif high == g:
        hue = 60 * ((b - r) / span + 2)
    else:
        hue = 60 * ((r - g) / span + 4)
    return hue, span / high, high / 255


def strongly_coloured(r, g, b):
    """Saturated and not near black, lit or shaded: no grey, however bright."""
    high, low = max(r, g, b), min(r, g, b)
    return high >= 40 and high - low >= 0.5 * high


def of_hue(r, g, b, degrees):
    """A strongly coloured pixel, lit or shaded, within 12 degrees of the hue."""
    if not strongly_coloured(r, g, b):
        return False
    h, _, _ = hue_of(r, g, b)
    return min(abs(h - degrees), 360 - abs(h - degrees)) <= 12


def of_colour(rgb):
    """The test colour() makes: the hue and saturation of the colour, lit or shaded."""
    want_hue, want_sat, _ = hue_of(int(rgb[0:2], 16), int(rgb[2:4], 16), int(rgb[4:6], 16))

    def test(r, g, b):
        hue, sat, value = hue_of(r, g, b)
        if value < 0.12 or abs(sat - want_sat) > 0.2:
            return False
        return min(abs(hue - want_hue), 360 - abs(hue - want_hue)) <= 10
    return test


def colour(path, rgb, box=None):
    """Pixels whose hue is within a few degrees of the colour's and that are about as saturated:
    light and shade change the value, textures a little of the rest."""
    return spread(path, of_colour(rgb), box)


def spread(path, wanted, box=None):
    """Count, centre and the box that holds them of the pixels that pass the test."""
    shot = Shot(path)
    count = sx = sy = 0
    top, bottom, left, right = shot.height, -1, shot.width, -1
    for y, x0, reds, greens, blues in shot.rows(box):
        for i, (r, g, b) in enumerate(zip(reds, greens, blues)):
            if not wanted(r, g, b):
                continue
            x = x0 + 2 * i
            count += 1
            sx += x
            sy += y
            top, bottom, left, right = min(top, y), max(bottom, y), min(left, x), max(right, x)
    if count == 0:
        return "0 -1 -1 -1 -1 -1 -1"
    return f"{count * 4} {sx / count:.1f} {sy / count:.1f} {top} {bottom} {left} {right}"


def of_tint(rgb):
    """The test tint() makes: a pixel whose red and blue stand off its green as the colour's do,
    within 12 levels, lit or shaded. Greys of a faint tint (steel) are told from the paler sky and
    from grass this way, where hue and saturation mix them up."""
    r0, g0, b0 = int(rgb[0:2], 16), int(rgb[2:4], 16), int(rgb[4:6], 16)

    def test(r, g, b):
        return max(r, g, b) >= 40 and abs((r - g) - (r0 - g0)) <= 12 and abs((b - g) - (b0 - g0)) <= 12
    return test


def tint(path, rgb, box=None):
    """Pixels of the colour's tint (of_tint): count, centre and the box that holds them."""
    return spread(path, of_tint(rgb), box)


def appeared(path_a, path_b, rgb, box):
    a, b = same_size(path_a, path_b)
    wanted = of_colour(rgb)
    count = 0
    top, bottom, left, right = b.height, -1, b.width, -1
    for (y, x0, ra, ga, ba), (_, _, rb, gb, bb) in zip(a.rows(box), b.rows(box)):
        for i, (r1, g1, b1, r2, g2, b2) in enumerate(zip(ra, ga, ba, rb, gb, bb)):
            if max(abs(r1 - r2), abs(g1 - g2), abs(b1 - b2)) <= FUZZ or not wanted(r2, g2, b2):
                continue
            x = x0 + 2 * i
            count += 1
            top, bottom, left, right = min(top, y), max(bottom, y), min(left, x), max(right, x)
    if count == 0:
        return "0 -1 -1 -1 -1"
    return f"{count * 4} {top} {bottom} {left} {right}"


def detail(path, rgb, box):
    wanted = of_colour(rgb)
    shot = Shot(path)
    pairs = differing = 0
    for _, _, reds, greens, blues in shot.rows(box):
        previous = None
        for r, g, b in zip(reds, greens, blues):
            here = (r + g + b) if wanted(r, g, b) else None
            if here is not None and previous is not None:
                pairs += 1
                differing += abs(here - previous) > 3 * FUZZ // 2
            previous = here
    return f"{pairs} {differing / pairs if pairs else 0.0:.4f}"


def tufts(path_a, path_b, box):
    """Patches of changed pixels, 4-connected on the grid of looked-at pixels."""
    a, b = same_size(path_a, path_b)
    grid = []
    for (_, _, ra, ga, ba), (_, _, rb, gb, bb) in zip(a.rows(box), b.rows(box)):
        grid.append([abs(r1 - r2) > FUZZ or abs(g1 - g2) > FUZZ or abs(b1 - b2) > FUZZ
                     for r1, g1, b1, r2, g2, b2 in zip(ra, ga, ba, rb, gb, bb)])
    seen = [[False] * len(row) for row in grid]
    count = upper = lower = 0
    for y0, row in enumerate(grid):
        for x0, changed in enumerate(row):
            if not changed or seen[y0][x0]:
                continue
            patch, stack = [], [(y0, x0)]
            seen[y0][x0] = True
            while stack:
                y, x = stack.pop()
                patch.append(y)
                for ny, nx in ((y - 1, x), (y + 1, x), (y, x - 1), (y, x + 1)):
                    if 0 <= ny < len(grid) and 0 <= nx < len(grid[ny]) and grid[ny][nx] and not seen[ny][nx]:
                        seen[ny][nx] = True
                        stack.append((ny, nx))
            top, bottom = min(patch), max(patch)
            # Specks are noise, and a patch cut by the box's edge may have lost its foot or points.
            if bottom - top < 4 or top == 0 or bottom == len(grid) - 1:
                continue
            quarter = (bottom - top) / 4
            count += 1
            upper += sum(1 for y in patch if y < top + quarter)
            lower += sum(1 for y in patch if y > bottom - quarter)
    return f"{count} {upper * 4} {lower * 4}"


def white(path, box):
    shot = Shot(path)
    x0, y0, x1, y1 = box
    seen = bright = 0
    for row in range(max(0, y0), min(shot.height, y1), 2):
        for column in range(max(0, x0), min(shot.width, x1), 2):
            at = row * shot.stride + 4 * column
            seen += 1
            bright += all(shot.pixels[at + index] > 225 for index in (shot.r, shot.g, shot.b))
    return f"{bright / seen if seen else 0.0:.5f}"


def clipped(path, box):
    total = full = 0
    for _, _, r, g, b in Shot(path).rows(box):
        total += len(r)
        full += sum(1 for x, y, z in zip(r, g, b) if max(x, y, z) >= 250)
    return f"{full / total:.5f}" if total else "0.00000"


def pixel(path, points):
    shot = Shot(path)
    colours = []
    for x, y in points:
        sums, count = [0, 0, 0], 0
        for row in range(max(0, y - 2), min(shot.height, y + 3)):
            for column in range(max(0, x - 2), min(shot.width, x + 3)):
                at = row * shot.stride + 4 * column
                for channel, index in enumerate((shot.r, shot.g, shot.b)):
                    sums[channel] += shot.pixels[at + index]
                count += 1
        if count == 0:
            raise ValueError(f"{path}: ({x}, {y}) is outside the picture")
        colours.append("".join(f"{round(total / count):02x}" for total in sums))
    return " ".join(colours)


def png(path, out):
    shot = Shot(path)
    rows = bytearray()
    p, r, g, b = shot.pixels, shot.r, shot.g, shot.b
    for y in range(shot.height):
        rows.append(0)
        line = p[y * shot.stride:y * shot.stride + 4 * shot.width]
        pixel = bytearray(3 * shot.width)
        pixel[0::3], pixel[1::3], pixel[2::3] = line[r::4], line[g::4], line[b::4]
        rows += pixel

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", shot.width, shot.height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
        f.write(chunk(b"IEND", b""))
    return out


def hue(path, degrees, box=None):
    """Saturated pixels, lit or shaded, of about the given hue (0 red, 120 green, 240 blue)."""
    shot = Shot(path)
    count = sx = sy = 0
    for y, x0, reds, greens, blues in shot.rows(box):
        for i, (r, g, b) in enumerate(zip(reds, greens, blues)):
            if of_hue(r, g, b, degrees):
                count += 1
                sx += x0 + 2 * i
                sy += y
    if count == 0:
        return "0 -1 -1"
    return f"{count * 4} {sx / count:.1f} {sy / count:.1f}"


def coloured(path, box):
    count = 0
    for _, _, reds, greens, blues in Shot(path).rows(box):
        count += sum(1 for r, g, b in zip(reds, greens, blues) if strongly_coloured(r, g, b))
    return str(count * 4)


def is_warm(r, g, b):
    """Skin, hair or an orange shirt: a warm hue, a little saturated, not black."""
    h, saturation, value = hue_of(r, g, b)
    return 10 <= h <= 45 and saturation >= 0.25 and value >= 0.15


def is_cool(r, g, b):
    """A grey or dark blue part (a seat) or trousers; not the bright sky, not the grass."""
    h, saturation, value = hue_of(r, g, b)
    return 195 <= h <= 235 and saturation >= 0.08 and 0.1 <= value <= 0.6


def extent(path, kind, box=None):
    """The pixels of a kind (warm or cool) and the box that holds all but the outer 2 % of them
    on each side, so that a stray pixel does not widen it: count left top right bottom."""
    test = {"warm": is_warm, "cool": is_cool}[kind]
    shot = Shot(path)
    xs, ys = [], []
    for y, x0, reds, greens, blues in shot.rows(box):
        for i, (r, g, b) in enumerate(zip(reds, greens, blues)):
            if test(r, g, b):
                xs.append(x0 + 2 * i)
                ys.append(y)
    if not xs:
        return "0 -1 -1 -1 -1"
    xs.sort()
    ys.sort()
    cut = len(xs) // 50
    return f"{len(xs) * 4} {xs[cut]} {ys[cut]} {xs[-1 - cut]} {ys[-1 - cut]}"


def shades(path, degrees, box=None):
    """The number of brightness levels (of 32) among the saturated pixels of about the hue: a lit
    solid shows many, a flat outline one or two."""
    shot = Shot(path)
    levels = set()
    for y, x0, reds, greens, blues in shot.rows(box):
        for r, g, b in zip(reds, greens, blues):
            if of_hue(r, g, b, degrees):
                levels.add(max(r, g, b) // 8)
    return str(len(levels))


def moved(path_a, path_b, degrees):
    a, b = hue(path_a, degrees).split(), hue(path_b, degrees).split()
    if a[0] == "0" or b[0] == "0":
        return f"-1 {a[0]} {b[0]}"
    distance = ((float(a[1]) - float(b[1])) ** 2 + (float(a[2]) - float(b[2])) ** 2) ** 0.5
    return f"{distance:.1f} {a[0]} {b[0]}"


def is_magenta(r, g, b):
    return r > g + 60 and b > g + 60 and abs(r - b) < 90


def runs(path, box):
    shot = Shot(path)
    rows = []
    for y, _, reds, greens, blues in shot.rows(box):
        if any(is_magenta(r, g, b) for r, g, b in zip(reds, greens, blues)):
            rows.append(y)
    if not rows:
        return "0 -1 -1"
    count = 1 + sum(1 for a, b in zip(rows, rows[1:]) if b - a > 2)
    return f"{count} {rows[0]} {rows[-1]}"


def magenta_part(path, box):
    shot = Shot(path)
    total = hit = 0
    for _, _, reds, greens, blues in shot.rows(box):
        for r, g, b in zip(reds, greens, blues):
            total += 1
            hit += is_magenta(r, g, b)
    return f"{hit / total if total else 0.0:.3f}"


def pieces(path, box):
    shot = Shot(path)
    columns = set()
    for _, x0, reds, greens, blues in shot.rows(box):
        for i, (r, g, b) in enumerate(zip(reds, greens, blues)):
            if is_magenta(r, g, b):
                columns.add(x0 + 2 * i)
    columns = sorted(columns)
    # Only every second column is looked at: a gap of a few columns is still one piece.
    stretches = [[columns[0], columns[0]]] if columns else []
    for x in columns[1:]:
        if x - stretches[-1][1] > 6:
            stretches.append([x, x])
        else:
            stretches[-1][1] = x
    return " ".join([str(len(stretches))] + [f"{a}-{b}" for a, b in stretches])


def hole(path_before, path_after, degrees, other=None):
    before, after = same_size(path_before, path_after)
    wall = [before.width, before.height, -1, -1]
    lost = []
    for (y, x0, ra, ga, ba), (_, _, rb, gb, bb) in zip(before.rows(), after.rows()):
        for i, (r1, g1, b1, r2, g2, b2) in enumerate(zip(ra, ga, ba, rb, gb, bb)):
            if not of_hue(r1, g1, b1, degrees):
                continue
            x = x0 + 2 * i
            wall = [min(wall[0], x), min(wall[1], y), max(wall[2], x), max(wall[3], y)]
            if not of_hue(r2, g2, b2, degrees) and not (other is not None and of_hue(r2, g2, b2, other)):
                lost.append((x, y))
    # Only inside the wall as AFTER shows it.
    after_box = [after.width, after.height, -1, -1]
    for y, x0, rs, gs, bs in after.rows():
        for i, (r, g, b) in enumerate(zip(rs, gs, bs)):
            if of_hue(r, g, b, degrees):
                x = x0 + 2 * i
                after_box = [min(after_box[0], x), min(after_box[1], y), max(after_box[2], x), max(after_box[3], y)]
    # A view that moves by a pixel or two shifts its edges: a few pixels from them are left out.
    margin = 4
    lost = [(x, y) for x, y in lost
            if after_box[0] + margin <= x <= after_box[2] - margin and after_box[1] + margin <= y <= after_box[3] - margin]
    if not lost:
        return f"0 -1 -1 -1 -1 {wall[0]} {wall[1]} {wall[2]} {wall[3]}"
    xs = [x for x, _ in lost]
    ys = [y for _, y in lost]
    return (f"{len(lost) * 4} {min(xs)} {min(ys)} {max(xs)} {max(ys)} "
            f"{wall[0]} {wall[1]} {wall[2]} {wall[3]}")


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "magenta":
            print(magenta(argv[2]))
        elif len(argv) == 4 and argv[1] == "png":
            print(png(argv[2], argv[3]))
        elif len(argv) == 8 and argv[1] == "changes":
            print(changes(argv[2], argv[3], tuple(int(v) for v in argv[4:8])))
        elif len(argv) >= 5 and len(argv) % 2 == 1 and argv[1] == "pixel":
            values = [int(v) for v in argv[3:]]
            print(pixel(argv[2], list(zip(values[0::2], values[1::2]))))
        elif len(argv) in (4, 8) and argv[1] == "colour":
            box = tuple(int(v) for v in argv[4:8]) if len(argv) == 8 else None
            print(colour(argv[2], argv[3], box))
        elif len(argv) in (4, 8) and argv[1] == "tint":
            box = tuple(int(v) for v in argv[4:8]) if len(argv) == 8 else None
            print(tint(argv[2], argv[3], box))
        elif len(argv) in (4, 8) and argv[1] == "brightened":
            box = tuple(int(v) for v in argv[4:8]) if len(argv) == 8 else None
            print(brightened(argv[2], argv[3], box))
        elif len(argv) in (4, 8) and argv[1] == "differs":
            box = tuple(int(v) for v in argv[4:8]) if len(argv) == 8 else None
            print(differs(argv[2], argv[3], box))
        elif len(argv) == 5 and argv[1] == "moved":
            print(moved(argv[2], argv[3], float(argv[4])))
        elif len(argv) in (4, 8) and argv[1] == "hue":
            box = tuple(int(v) for v in argv[4:8]) if len(argv) == 8 else None
            print(hue(argv[2], float(argv[3]), box))
        elif len(argv) in (4, 8) and argv[1] == "extent" and argv[3] in ("warm", "cool"):
            box = tuple(int(v) for v in argv[4:8]) if len(argv) == 8 else None
            print(extent(argv[2], argv[3], box))
        elif len(argv) in (4, 8) and argv[1] == "shades":
            box = tuple(int(v) for v in argv[4:8]) if len(argv) == 8 else None
            print(shades(argv[2], float(argv[3]), box))
        elif len(argv) == 7 and argv[1] == "runs":
            print(runs(argv[2], tuple(int(v) for v in argv[3:7])))
        elif len(argv) == 8 and argv[1] == "detail":
            print(detail(argv[2], argv[3], tuple(int(v) for v in argv[4:8])))
        elif len(argv) == 8 and argv[1] == "tufts":
            print(tufts(argv[2], argv[3], tuple(int(v) for v in argv[4:8])))
        elif len(argv) == 9 and argv[1] == "appeared":
            print(appeared(argv[2], argv[3], argv[4], tuple(int(v) for v in argv[5:9])))
        elif len(argv) == 7 and argv[1] == "clipped":
            print(clipped(argv[2], tuple(int(v) for v in argv[3:7])))
        elif len(argv) == 7 and argv[1] == "coloured":
            print(coloured(argv[2], tuple(int(v) for v in argv[3:7])))
        elif len(argv) == 7 and argv[1] == "white":
            print(white(argv[2], tuple(int(v) for v in argv[3:7])))
        elif len(argv) == 7 and argv[1] == "part":
            print(magenta_part(argv[2], tuple(int(v) for v in argv[3:7])))
        elif len(argv) == 7 and argv[1] == "pieces":
            print(pieces(argv[2], tuple(int(v) for v in argv[3:7])))
        elif len(argv) in (5, 6) and argv[1] == "hole":
            print(hole(argv[2], argv[3], float(argv[4]), float(argv[5]) if len(argv) == 6 else None))
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except (OSError, ValueError) as error:
        print(f"screen_measure: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
