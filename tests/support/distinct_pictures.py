#!/usr/bin/env python3
"""Tells whether the pictures of items in a screenshot (an X window dump) are each their own:
the parts standing in rows before a magenta wall, or the icons of an item grid.

  distinct_pictures.py patches SHOT COUNT X0 Y0 X1 Y1
      Finds the patches of the box that are not magenta (the parts before the wall; specks and
      the crosshair left out), keeps the COUNT largest, compares every two of them, prints a line per patch and exits 1 when fewer
      patches are found, when two are alike or when one is a plain light grey box.
  distinct_pictures.py cells SHOT COUNT X0 Y0 CELL COLUMNS
      The same for the first COUNT cells of a grid of CELL x CELL pixel cells, COLUMNS to a row,
      from (X0, Y0); a cell's picture is its middle, inside its frame.

Two pictures are alike when, brought to the same small size, their colours and the strength of
their edges (what tells a brick wall from a wood grain of the same shade) together differ by
less than ALIKE on average. A plain light grey box is a picture whose every part is a grey of one
lightness band: a white box whatever its stripes, without a second colour.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_measure import Shot, is_magenta  # noqa: E402

GRID = 16
EDGE_GRID = 12
ALIKE = 8.0
# A patch of fewer lattice points (2 x 2 pixels each) is the crosshair or a speck, not a part.
SMALLEST = 40


def colour_at(shot, x, y):
    i = y * shot.stride + 4 * x
    p = shot.pixels
    return p[i + shot.r], p[i + shot.g], p[i + shot.b]


def patches(shot, box, count):
    """Bounding boxes (x0, y0, x1, y1) of the connected non-magenta areas inside the box, the
    largest first; looked at on a 2-pixel lattice, neighbours two steps apart joined, so that a
    part's pieces separated by a sliver of wall make one patch."""
    x0, y0, x1, y1 = shot.box(box)
    step = 2
    cols, rows = (x1 - x0) // step, (y1 - y0) // step
    solid = [[not is_magenta(*colour_at(shot, x0 + c * step, y0 + r * step)) for c in range(cols)] for r in range(rows)]
    seen = [[False] * cols for _ in range(rows)]
    found = []
    for r in range(rows):
        for c in range(cols):
            if not solid[r][c] or seen[r][c]:
                continue
            stack, cells = [(r, c)], []
            seen[r][c] = True
            while stack:
                cr, cc = stack.pop()
                cells.append((cr, cc))
                for dr in (-2, -1, 0, 1, 2):
                    for dc in (-2, -1, 0, 1, 2):
                        nr, nc = cr + dr, cc + dc
                        if 0 <= nr < rows and 0 <= nc < cols and solid[nr][nc] and not seen[nr][nc]:
                            seen[nr][nc] = True
                            stack.append((nr, nc))
            # A patch that reaches the box's sides or bottom is the world beyond the wall, not a
            # part; the wall stands above the view, so a part may reach over its top edge.
            if len(cells) < SMALLEST or any(cr == rows - 1 or cc in (0, cols - 1) for cr, cc in cells):
                continue
            rs, cs = [cr for cr, _ in cells], [cc for _, cc in cells]
            found.append((len(cells), (x0 + min(cs) * step, y0 + min(rs) * step,
                                       x0 + (max(cs) + 1) * step, y0 + (max(rs) + 1) * step)))
    found.sort(key=lambda f: -f[0])
    return [b for _, b in found[:count]]


def thumbnail(shot, box, skip_magenta):
    """The box's mean colours on a GRID x GRID lattice; magenta pixels count as mid grey."""
    x0, y0, x1, y1 = box
    out = []
    for gy in range(GRID):
        for gx in range(GRID):
            total, n = [0, 0, 0], 0
            for y in range(y0 + (y1 - y0) * gy // GRID, max(y0 + (y1 - y0) * (gy + 1) // GRID, y0 + (y1 - y0) * gy // GRID + 1)):
                for x in range(x0 + (x1 - x0) * gx // GRID, max(x0 + (x1 - x0) * (gx + 1) // GRID, x0 + (x1 - x0) * gx // GRID + 1)):
                    c = colour_at(shot, min(x, shot.width - 1), min(y, shot.height - 1))
                    if skip_magenta and is_magenta(*c):
                        c = (128, 128, 128)
                    for i in range(3):
                        total[i] += c[i]
                    n += 1
            out.append(tuple(t / n for t in total))
    return out


def edges(shot, box, skip_magenta):
    """The mean brightness step to the next pixel right and down, on an EDGE_GRID lattice."""
    x0, y0, x1, y1 = box

    def brightness(x, y):
        c = colour_at(shot, min(x, shot.width - 1), min(y, shot.height - 1))
        return 128.0 if skip_magenta and is_magenta(*c) else sum(c) / 3.0

    out = []
    for gy in range(EDGE_GRID):
        for gx in range(EDGE_GRID):
            total = n = 0
            ya = y0 + (y1 - y0) * gy // EDGE_GRID
            xa = x0 + (x1 - x0) * gx // EDGE_GRID
            for y in range(ya, max(y0 + (y1 - y0) * (gy + 1) // EDGE_GRID, ya + 1)):
                for x in range(xa, max(x0 + (x1 - x0) * (gx + 1) // EDGE_GRID, xa + 1)):
                    here = brightness(x, y)
                    total += abs(brightness(x + 1, y) - here) + abs(brightness(x, y + 1) - here)
                    n += 1
            out.append(total / n)
    return out


def plain_light_box(shot, box, skip_magenta):
    """Nine in ten pixels of the picture a grey (channels within 24 of each other) over 140; the
    glare of a lamp (every channel over 245) is no part of the picture."""
    x0, y0, x1, y1 = box
    looked = greys = 0
    for y in range(y0, y1, 2):
        for x in range(x0, x1, 2):
            c = colour_at(shot, x, y)
            if skip_magenta and is_magenta(*c):
                continue
            if max(c) < 40 or min(c) > 245:
                continue  # the background of an icon cell, the darkest shade, or glare
            looked += 1
            if max(c) - min(c) < 24 and min(c) > 140:
                greys += 1
    return looked > 0 and greys >= 0.9 * looked


def difference(a, b):
    (colours_a, edges_a), (colours_b, edges_b) = a, b
    colours = sum(abs(p[i] - q[i]) for p, q in zip(colours_a, colours_b) for i in range(3)) / (3.0 * len(colours_a))
    return colours + sum(abs(p - q) for p, q in zip(edges_a, edges_b)) / len(edges_a)


def judge(shot, boxes, skip_magenta):
    thumbs = [(thumbnail(shot, b, skip_magenta), edges(shot, b, skip_magenta)) for b in boxes]
    faults = []
    for i, b in enumerate(boxes):
        if plain_light_box(shot, b, skip_magenta):
            faults.append(f"picture {i} at {b} is a plain light grey box")
    closest = []
    for i in range(len(boxes)):
        best = min(((difference(thumbs[i], thumbs[j]), j) for j in range(len(boxes)) if j != i), default=(999.0, -1))
        closest.append(best)
        if best[0] < ALIKE and i < best[1]:
            faults.append(f"pictures {i} at {boxes[i]} and {best[1]} at {boxes[best[1]]} are alike ({best[0]:.1f})")
    for i, b in enumerate(boxes):
        print(f"picture {i}: box {b[0]} {b[1]} {b[2]} {b[3]}, nearest {closest[i][1]} at {closest[i][0]:.1f}")
    return faults


def main(argv):
    try:
        if len(argv) == 8 and argv[1] == "patches":
            shot, count = Shot(argv[2]), int(argv[3])
            boxes = patches(shot, tuple(int(v) for v in argv[4:8]), count)
            faults = [] if len(boxes) == count else [f"{len(boxes)} patches found, not {count}"]
            faults += judge(shot, boxes, True)
        elif len(argv) == 8 and argv[1] == "cells":
            shot, count = Shot(argv[2]), int(argv[3])
            x0, y0, cell, columns = (int(v) for v in argv[4:8])
            inset = cell // 8
            boxes = [(x0 + (i % columns) * cell + inset, y0 + (i // columns) * cell + inset,
                      x0 + (i % columns + 1) * cell - inset, y0 + (i // columns + 1) * cell - inset) for i in range(count)]
            faults = judge(shot, boxes, False)
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except (OSError, ValueError) as error:
        print(f"distinct_pictures: {error}", file=sys.stderr)
        return 2
    for fault in faults:
        print("FAULT: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
