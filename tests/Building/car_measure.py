"""Measures of a car's steel row in a window dump, for the four-wheeled car's game run.

    car_measure.py row <dump> [<left> <top> <right> <bottom>]
        "<rows> <top> <bottom> <left> <right> <cell width> <frame columns...>" of the row's band:
        the run of picture rows that holds the most steel, the steel's extent in them, and the
        median gap of the dark frames between the cells in the band's lower part.
    car_measure.py far <dump> [<left> <top> <right> <bottom>]
        The same of the row seen from its far side, where only its top is lit: the frames are
        sought on the unlit face below it.
    car_measure.py near <dump> <top> <bottom>
        "<pixels> <x> <y> <cell width>" of a spot 9 pixels inside the far edge of the top of the
        cell nearest the cross-hair (x 640), found by the frames left and right of it; the edge is
        taken beside the cross-hair's ring.
    car_measure.py nearest <dump> <hue>
    car_measure.py nearest_colour <dump> <rrggbb>
        "<pixels> <x> <y>" of the patch of that hue (or of that colour, brightly lit: a connection
        point is drawn unshaded, the part it sits on may be of its hue) whose middle lies nearest
        the cross-hair: a bearing's marker or a part's connection point among others of its colour.
    car_measure.py rightmost_colour <dump> <rrggbb>
        The same of the patch of that colour furthest right: the engine's point, seen from the
        row's far side beyond the rear bearing's marker in the engine's blue.
    car_measure.py nearest_colour_from <dump> <rrggbb> <x>
        The same among the patches whose middles lie at x or right of it: the engine's point
        once the view is on it, the near rear bearing's marker in its blue further left.
    car_measure.py patches <dump> <hue>
        The same of every patch of that hue, one a line, the nearest the cross-hair first: the
        driver's seat's point beside the upright bearing's marker wired to it.
    car_measure.py nearest_dark <dump>
        The same of the nearly black patch (a tyre, the seat; 640 pixels or more: a part's small
        dark mount is passed over) nearest the cross-hair: a car on the ground.
    car_measure.py faces <dump> <y> <cell width>
        "<left> <right> ..." of each stretch of a row of the picture, at least half a cell wide, that
        shows a block's unlit face under its lit top: the faces of the blocks on the row seen from
        its unlit side, sought above the row's top (a wheel's hub behind them is brighter).
    car_measure.py far_blocks <dump> <row's top> <cell width>
        "<knuckle's left> <right> <rear block's left> <right>" (-1 for one not in view) of the two
        blocks on the row, seen from its unlit side: the knuckle is the first from the left, the
        rear block the last; a block alone is the rear block where the engine's blue lies to its
        right within eight cells, the knuckle otherwise.
    car_measure.py lit_blocks <dump> <top> <bottom> <left> <right> <cell width>
        "<knuckle's left> <right> <rear block's left> <right> <row's own top>" (-1 for each block
        when not both are in view) of the two blocks on the row seen from its lit side once the car
        was turned half round, from the row's measure (its band holds the blocks on it too): lit
        faces above the row's own top, the knuckle the first from the left, the rear block the one
        nearest eight and a half cells right of it.
    car_measure.py block_near <dump> <top> <bottom> <left> <right> <cell width>
        "<left> <right> <row's own top> <face's top> <face's bottom>" of the lit face of the block
        on the row nearest the cross-hair (-1 -1 and the row's top when none is in view), from the
        row's measure.
    car_measure.py heading <dump>
        The angle in degrees (anticlockwise, 0 to the right) of the way from the middle of the car
        to its engine, in a picture that looks down on the car from behind its driver: the car
        is the mass of dark pixels (tyres, seat, frames) amid the grass, the engine its blue.
    car_measure.py face_near <dump>
        "<pixels> <x> <y>" of the lit face of a block on the row near the cross-hair: the highest
        stretch of steel, at least 40 pixels tall, that the frames cut the middle of the picture
        into.
    car_measure.py dark <dump>
        "<pixels> <x> <y>" of the nearly black pixels above the quickbar: a car's tyres and seat.
    car_measure.py level <dump> <x>...
        "<slope> <tops...>": the first picture row from the top that holds steel in each column
        (the row's lit top, -1 where none), and the slope of the row's top. The tops fall into
        lines, each of tops within 25 pixels of the one before it in the line: a part standing
        on the row (the engine, a wheel's hub, the blocks on it) puts a few columns' tops in
        lines of their own. The slope is the median of the slopes within the longest line of
        four or more ("nan" when there is none).

Steel is told from the lift's grey by its tint: its green stands 7 to 20 levels above its red and
its blue as far above its green (the lift's grey has a green 3 levels above its red); the frames
between the cells are the same tint, darker.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "support"))
from screen_measure import Shot, of_colour, of_hue  # noqa: E402


def steel(r, g, b):
    return 7 <= g - r <= 20 and 7 <= b - g <= 20 and max(r, g, b) >= 90


def frame(r, g, b):
    return max(r, g, b) < 90 and 4 <= g - r <= 20 and 4 <= b - g <= 20


def shaded_frame(r, g, b):
    """A frame between cells on the row's unlit face, darker than the face."""
    return max(r, g, b) < 31 and 2 <= g - r <= 10 and 4 <= b - g <= 15


def unlit_face(r, g, b):
    return 28 <= max(r, g, b) < 66 and 3 <= g - r <= 12 and 6 <= b - g <= 18


def pixel(shot, x, y):
    at = y * shot.stride + 4 * x
    return shot.pixels[at + shot.r], shot.pixels[at + shot.g], shot.pixels[at + shot.b]


def runs_of(values, gap):
    """Runs of sorted numbers whose neighbours lie at most `gap` apart."""
    runs = []
    for v in values:
        if runs and v - runs[-1][-1] <= gap:
            runs[-1].append(v)
        else:
            runs.append([v])
    return runs


def frame_centres(shot, y, x0, x1, is_frame=frame):
    dark = [x for x in range(max(0, x0), min(shot.width, x1)) if is_frame(*pixel(shot, x, y))]
    return [sum(r) / len(r) for r in runs_of(dark, 3) if len(r) >= 2]


def row(path, box=None, unlit=False):
    shot = Shot(path)
    x0, _, x1, _ = shot.box(box)
    counts, spans = {}, {}
    for y, xs, rs, gs, bs in shot.rows(box):
        hits = [xs + 2 * i for i, c in enumerate(zip(rs, gs, bs)) if steel(*c)]
        counts[y] = len(hits)
        spans[y] = (min(hits), max(hits)) if hits else None
    ys = [y for y in sorted(counts) if counts[y] >= 30]
    if not ys:
        return "0 -1 -1 -1 -1 -1"
    # The row's band holds the most steel: a wheel's hub, as grey, stands taller but narrower.
    band = max(runs_of(ys, 4), key=lambda run: sum(counts[y] for y in run))
    left = min(spans[y][0] for y in band)
    right = max(spans[y][1] for y in band)
    if unlit:
        # Half way down the unlit face, below the dark marks in the upper part of each cell's face;
        # the lit top's rows are about a fifth of the face's height.
        y = min(shot.height - 1, band[-1] + int(2.5 * (band[-1] - band[0] + 2)))
        centres = frame_centres(shot, y, max(x0, left), min(x1, right), shaded_frame)
        # Close by, the lit edge of a cell's mark beside a frame splits it in two: centres closer
        # than 35 pixels are one frame.
        merged = []
        for c in centres:
            if merged and c - merged[-1][-1] < 35:
                merged[-1].append(c)
            else:
                merged.append([c])
        centres = [sum(m) / len(m) for m in merged]
    else:
        centres = frame_centres(shot, band[len(band) * 2 // 3], max(x0, left), min(x1, right))
    gaps = sorted(b - a for a, b in zip(centres, centres[1:]) if b - a > 15)
    # The cells' width is the gap most others come near: a frame hidden by a part makes one gap
    # twice as wide, a mark on a cell's face one narrower.
    width = max(gaps, key=lambda g: (sum(abs(h - g) <= 0.12 * g for h in gaps), -g)) if gaps else -1
    return " ".join(str(v) for v in [len(band), band[0], band[-1], left, right, round(width, 1)]
                    + [int(c) for c in centres])


def near(path, y0, y1):
    shot = Shot(path)
    ys = [y for y in range(y0, y1) if sum(steel(*pixel(shot, x, y)) for x in range(560, 720, 2)) >= 20]
    if not ys:
        return "0 -1 -1 -1"
    band = max(runs_of(ys, 3), key=len)
    top, bottom = band[0], band[-1]
    centres = frame_centres(shot, top + (bottom - top) * 3 // 4, 200, 1080)
    cells = [((a + b) / 2, b - a) for a, b in zip(centres, centres[1:]) if b - a > 20]
    if not cells:
        return "0 -1 -1 -1"
    x, width = min(cells, key=lambda c: abs(c[0] - 640))
    # The top's far edge is sought a little either side of the middle: the cross-hair's ring,
    # drawn over it once the look is there, hides it in the middle column.
    side = max(24, int(0.35 * width))
    lit = min(next((y for y in range(y0, y1) if steel(*pixel(shot, int(c), y))), top) for c in (x - side, x + side))
    return f"100 {int(x)} {lit + 9} {int(width)}"


def faces(path, y, width, lit_top=True):
    shot = Shot(path)
    # A column counts where most of five picture rows about y show the face: a frame or a mark
    # on the face breaks no stretch.
    xs = [x for x in range(0, shot.width, 2)
          if sum(unlit_face(*pixel(shot, x, min(shot.height - 1, max(0, y + d)))) for d in (-8, -4, 0, 4, 8)) >= 3]
    found = []
    for run in runs_of(xs, 8):
        if run[-1] - run[0] < 0.5 * width:
            continue
        # A block's face has its lit top above it; a part's dark side (the engine's end, the
        # seat's column) has none.
        top = range(max(0, int(y - 1.1 * width)), max(0, int(y - 0.2 * width)))
        lit = sum(any(steel(*pixel(shot, x, t)) for t in top) for x in run)
        # Raised on the lift to the eyes' height, the blocks show no top: then a stretch no wider
        # than two cells counts.
        if lit >= 0.4 * len(run) or (not lit_top and run[-1] - run[0] <= 2.2 * width):
            found.append(f"{run[0]} {run[-1]}")
    return " ".join(found)


def lit_runs(path, top, bottom, left, right, width):
    """The row's own top (the band's first picture row that is steel across most of the row: the
    band holds the blocks on it too) and the stretches at least half a cell wide of lit faces
    half a cell above it."""
    shot = Shot(path)
    left, right = max(0, left), min(shot.width - 1, right)
    own_top = next((y for y in range(top, bottom + 1)
                    if sum(steel(*pixel(shot, x, y)) for x in range(left, right, 4)) >= 0.6 * (right - left) / 4), top)
    y = int(own_top - 0.5 * width)
    xs = [x for x in range(0, shot.width, 2)
          if sum(steel(*pixel(shot, x, min(shot.height - 1, max(0, y + d)))) for d in (-6, -3, 0, 3, 6)) >= 3]
    return own_top, [(r[0], r[-1]) for r in runs_of(xs, 10) if r[-1] - r[0] >= 0.5 * width]


def lit_blocks(path, top, bottom, left, right, width):
    """The knuckle and the rear block seen from the row's lit side after the car was turned half
    round: the knuckle the first from the left, the rear block the one nearest eight and a half
    cells right of it."""
    own_top, runs = lit_runs(path, top, bottom, left, right, width)
    if len(runs) < 2:
        return f"-1 -1 -1 -1 {own_top}"
    knuckle = runs[0]
    rear = min(runs[1:], key=lambda r: abs((r[0] + r[1]) / 2 - (knuckle[0] + knuckle[1]) / 2 - 8.5 * width))
    return " ".join(str(v) for v in knuckle + rear + (own_top,))


def block_near(path, top, bottom, left, right, width):
    """The lit face of the block on the row nearest the cross-hair (x 640)."""
    own_top, runs = lit_runs(path, top, bottom, left, right, width)
    if not runs:
        return f"-1 -1 {own_top}"
    block = min(runs, key=lambda r: abs((r[0] + r[1]) / 2 - 640))
    # The face's own extent up and down, in a few columns across it (its mark, a dark square in its
    # upper left, breaks one): from half a cell above the row's top, while it is steel.
    shot = Shot(path)
    y0 = int(own_top - 0.5 * width)
    tops, bottoms = [], []
    for x in (int(block[0] + f * (block[1] - block[0])) for f in (0.3, 0.5, 0.7, 0.85)):
        t = y0
        while t > 0 and steel(*pixel(shot, x, t - 1)):
            t -= 1
        b = y0
        while b < shot.height - 1 and steel(*pixel(shot, x, b + 1)):
            b += 1
        tops.append(t)
        bottoms.append(b)
    return f"{block[0]} {block[1]} {own_top} {sorted(tops)[len(tops) // 2]} {sorted(bottoms)[len(bottoms) // 2]}"


def patches_of(cells, reach):
    """The set of cells (emptied) split into patches, each of the cells reached from one another
    by the steps of reach."""
    while cells:
        todo = [cells.pop()]
        patch = []
        while todo:
            cx, cy = todo.pop()
            patch.append((cx, cy))
            for dx, dy in reach:
                n = (cx + dx, cy + dy)
                if n in cells:
                    cells.remove(n)
                    todo.append(n)
        yield patch


def face_near(path):
    """The lit face of a block standing on the row near the cross-hair: of the stretches of steel
    that the frames cut the picture into about the cross-hair, the highest one at least 40
    pixels tall (a cell's lit top, seen from above, is a thin one)."""
    shot = Shot(path)
    step = 2
    x0, x1, y0, y1 = 440, 840, 160, 560
    cells = {(x // step, y // step) for y in range(y0, y1, step) for x in range(x0, x1, step)
             if steel(*pixel(shot, x, y))}
    best = None
    for patch in patches_of(cells, ((1, 0), (-1, 0), (0, 1), (0, -1))):
        ys = [p[1] * step for p in patch]
        xs = [p[0] * step for p in patch]
        if max(ys) - min(ys) < 40 or len(patch) < 300:
            continue
        if best is None or min(ys) < best[0]:
            best = (min(ys), sum(xs) / len(xs), sum(ys) / len(ys), len(patch) * step * step)
    return "0 -1 -1" if best is None else f"{best[3]} {best[1]:.1f} {best[2]:.1f}"


def far_blocks(path, row_top, width):
    y = int(row_top - 0.35 * width)
    v = [int(t) for t in faces(path, y, width).split()]
    if len(v) < 4:
        v = [int(t) for t in faces(path, y, width, lit_top=False).split()]
    runs = list(zip(v[0::2], v[1::2]))
    knuckle = rear = (-1, -1)
    if len(runs) >= 2:
        knuckle, rear = runs[0], runs[-1]
    elif runs:
        shot = Shot(path)
        box = (0, max(0, int(row_top - 2 * width)), shot.width, min(shot.height, int(row_top + 0.5 * width)))
        xs = [x0 + 2 * i for _, x0, rs, gs, bs in shot.rows(box)
              for i, c in enumerate(zip(rs, gs, bs)) if of_hue(*c, 213)]
        middle = sum(runs[0]) / 2
        if len(xs) >= 400 and 0 < sum(xs) / len(xs) - middle <= 8 * width:
            rear = runs[0]
        else:
            knuckle = runs[0]
    return " ".join(str(v) for v in knuckle + rear)


def nearest(path, is_wanted, rightmost=False, least=4, every=False, left=0):
    shot = Shot(path)
    step = 4
    seen = set()
    for y, xs, rs, gs, bs in shot.rows((0, 40, shot.width, 590)):
        if y % step:
            continue
        for i, c in enumerate(zip(rs, gs, bs)):
            x = xs + 2 * i
            if x % step == 0 and is_wanted(*c):
                seen.add((x // step, y // step))
    # The cross-hair's ring and dot, drawn over a patch it is on, cut it in two: where most of a
    # band round the ring is of the colour, the ring's inside counts as of it too.
    middle = (shot.width // 2 // step, shot.height // 2 // step)
    band = [(middle[0] + dx, middle[1] + dy) for dx in range(-10, 11) for dy in range(-10, 11)
            if 6.5 <= (dx * dx + dy * dy) ** 0.5 <= 10]
    if sum(c in seen for c in band) >= 0.4 * len(band):
        seen |= {(middle[0] + dx, middle[1] + dy) for dx in range(-7, 8) for dy in range(-7, 8)
                 if (dx * dx + dy * dy) ** 0.5 < 7}
    # Only the thick of a patch: a wire drawn from a point is a thin line of the point's colour,
    # which would join it to the marker at the line's other end.
    cells = {(cx, cy) for cx, cy in seen
             if all(n in seen for n in ((cx + 1, cy), (cx - 1, cy), (cx, cy + 1), (cx, cy - 1)))}
    # Parts two cells apart or less are one patch: a frame or a mark drawn over it cuts it.
    reach = [(dx, dy) for dx in range(-2, 3) for dy in range(-2, 3) if dx or dy]
    found = []
    for patch in patches_of(cells, reach):
        x = sum(p[0] for p in patch) * step / len(patch)
        y = sum(p[1] for p in patch) * step / len(patch)
        if len(patch) < least or x < left:
            continue
        d = -x if rightmost else (x - shot.width / 2) ** 2 + (y - shot.height / 2) ** 2
        found.append((d, len(patch) * step * step, x, y))
    if every:
        return "\n".join(f"{p[1]} {p[2]:.1f} {p[3]:.1f}" for p in sorted(found))
    best = min(found, default=None)
    return "0 -1 -1" if best is None else f"{best[1]} {best[2]:.1f} {best[3]:.1f}"


def heading(path):
    shot = Shot(path)
    dark = [0, 0, 0]
    blue = [0, 0, 0]
    for y, xs, rs, gs, bs in shot.rows((0, 40, shot.width, 590)):
        for i, c in enumerate(zip(rs, gs, bs)):
            x = xs + 2 * i
            if max(c) < 100:
                dark[0] += 1; dark[1] += x; dark[2] += y
            if of_hue(*c, 213):
                blue[0] += 1; blue[1] += x; blue[2] += y
    if dark[0] < 200 or blue[0] < 50:
        return "nan"
    dx = blue[1] / blue[0] - dark[1] / dark[0]
    dy = blue[2] / blue[0] - dark[2] / dark[0]
    return f"{math.degrees(math.atan2(-dy, dx)):.1f}"


def dark(path):
    shot = Shot(path)
    n = sx = sy = 0
    for y, xs, rs, gs, bs in shot.rows((0, 40, shot.width, 590)):
        for i, c in enumerate(zip(rs, gs, bs)):
            if max(c) < 35:
                n += 1; sx += xs + 2 * i; sy += y
    return "0 -1 -1" if n == 0 else f"{n} {sx / n:.1f} {sy / n:.1f}"


def topline(path, columns):
    shot = Shot(path)
    tops = []
    for x in columns:
        top = -1
        for y in range(100, 587):
            if all(steel(*pixel(shot, x, y + k)) for k in range(4)):
                top = y
                break
        tops.append(top)
    return tops


def level(path, columns):
    tops = topline(path, columns)
    lines = []
    for x, y in zip(columns, tops):
        if y <= 0:
            continue
        line = next((l for l in lines if abs(l[-1][1] - y) <= 25), None)
        if line is None:
            lines.append([(x, y)])
        else:
            line.append((x, y))
    p = max(lines, key=len, default=[])
    slopes = sorted((b[1] - a[1]) / (b[0] - a[0]) for i, a in enumerate(p) for b in p[i + 1:])
    slope = f"{slopes[len(slopes) // 2]:.5f}" if len(p) >= 4 else "nan"
    return " ".join([slope] + [str(t) for t in tops])


def main(argv):
    if len(argv) >= 3 and argv[1] == "row":
        print(row(argv[2], tuple(int(v) for v in argv[3:7]) if len(argv) >= 7 else None))
    elif len(argv) >= 3 and argv[1] == "far":
        print(row(argv[2], tuple(int(v) for v in argv[3:7]) if len(argv) >= 7 else None, True))
    elif len(argv) == 4 and argv[1] == "nearest":
        print(nearest(argv[2], lambda r, g, b: of_hue(r, g, b, float(argv[3]))))
    elif len(argv) == 4 and argv[1] == "patches":
        print(nearest(argv[2], lambda r, g, b: of_hue(r, g, b, float(argv[3])), every=True))
    elif len(argv) == 4 and argv[1] == "nearest_colour":
        wanted = of_colour(argv[3])
        print(nearest(argv[2], lambda r, g, b: max(r, g, b) >= 190 and wanted(r, g, b)))
    elif len(argv) == 5 and argv[1] == "nearest_colour_from":
        wanted = of_colour(argv[3])
        print(nearest(argv[2], lambda r, g, b: max(r, g, b) >= 190 and wanted(r, g, b), left=float(argv[4])))
    elif len(argv) == 4 and argv[1] == "rightmost_colour":
        wanted = of_colour(argv[3])
        print(nearest(argv[2], lambda r, g, b: max(r, g, b) >= 190 and wanted(r, g, b), rightmost=True))
    elif len(argv) == 3 and argv[1] == "nearest_dark":
        print(nearest(argv[2], lambda r, g, b: max(r, g, b) < 35, least=40))
    elif len(argv) == 8 and argv[1] == "block_near":
        print(block_near(argv[2], *(int(v) for v in argv[3:7]), float(argv[7])))
    elif len(argv) == 8 and argv[1] == "lit_blocks":
        print(lit_blocks(argv[2], *(int(v) for v in argv[3:7]), float(argv[7])))
    elif len(argv) == 5 and argv[1] == "far_blocks":
        print(far_blocks(argv[2], int(argv[3]), float(argv[4])))
    elif len(argv) == 5 and argv[1] == "faces":
        print(faces(argv[2], int(argv[3]), float(argv[4])))
    elif len(argv) == 5 and argv[1] == "near":
        print(near(argv[2], int(argv[3]), int(argv[4])))
    elif len(argv) == 3 and argv[1] == "face_near":
        print(face_near(argv[2]))
    elif len(argv) == 3 and argv[1] == "dark":
        print(dark(argv[2]))
    elif len(argv) == 3 and argv[1] == "heading":
        print(heading(argv[2]))
    elif len(argv) >= 4 and argv[1] == "level":
        print(level(argv[2], [int(v) for v in argv[3:]]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
