#!/usr/bin/env python3
"""Writes the GUI's own images (PNG) under Data/Gui/Skins.

PaintToolSlot.png: the two frames of a colour picker cell's background, 16 x 16 pixels each,
side by side: "None" (transparent) and "Selected" (a white ring two pixels wide around a
transparent middle, so the cell's colour shows inside it).

GuiSwatches.png: flat colours for the skins whose look changes with their state (a skin state picks
its part of a texture; it cannot tint), 8 x 8 pixels each, side by side, in SWATCHES order.

Pointers.png: the mouse pointer's images, 32 x 32 pixels each, side by side: "Point" (an arrow
with its tip in the top left corner), "Hand" (an open hand, over what can be dragged) and "Grab"
(a closed hand, while dragging). White with a black outline on a transparent ground.

TruthTable.png: the logic gate window's truth-table rows "FFF" ... "TTT", 48 x 16 pixels each.

HudIcons.png: the HUD's interaction icons, 64 x 64 pixels each, in one yellow.

FeedbackRing.png: the removal ring's items "1" to "360", 32 x 32 pixels each, 20 to a row.

blueprint_uploaded.png, blueprint_downloaded.png and their "_active" forms: the blueprint grid's
markers, 32 x 32: a round badge with an arrow up (the user's own blueprint on the workshop) or
down (one downloaded from it); the active forms, for the selected cell, are brighter.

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


# name, (red, green, blue) in 0..1; the skins take swatch i at x = 8 * i.
SWATCHES = [
    ("button normal", (0.25, 0.3, 0.4)),
    ("button highlighted", (0.35, 0.42, 0.55)),
    ("button pushed", (0.18, 0.22, 0.3)),
    ("edit box", (0.08, 0.09, 0.12)),
    ("scroll bar thumb", (0.7, 0.7, 0.7)),
    ("scroll bar track", (0.1, 0.1, 0.12)),
    ("button selected", (0.85, 0.5, 0.1)),
]


def swatch_pixel(x, y):
    colour = SWATCHES[x // 8][1]
    return tuple(int(round(c * 255)) for c in colour) + (255,)


def inside_arrow(x, y):
    # Tip at (1, 1): a triangle down and to the right, with a short tail.
    if 1 <= x and 1 <= y <= 22 and x - 1 <= (y - 1) * 0.6:
        return True
    return 6 <= x <= 10 and 14 <= y <= 26 and abs((x - 8) - (y - 14) * 0.25) <= 2


def inside_hand(x, y, closed):
    # The palm, with four fingers above it (short when closed) and a thumb on the left.
    if 8 <= x <= 25 and 14 <= y <= 28:
        return True
    top = 10 if closed else 3
    for left in (9, 13, 17, 21):
        if left <= x <= left + 3 and top <= y <= 14:
            return True
    return (3 <= x <= 8 and 15 <= y <= 19) if not closed else (5 <= x <= 8 and 16 <= y <= 21)


def pointer_pixel(x, y):
    kind, fx = divmod(x, 32)
    shape = [inside_arrow, lambda a, b: inside_hand(a, b, False), lambda a, b: inside_hand(a, b, True)][kind]
    if shape(fx, y):
        edge = any(not shape(fx + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        return (0, 0, 0, 255) if edge else (255, 255, 255, 255)
    return (0, 0, 0, 0)


# The truth tables of the logic gate's window: the eight rows "FFF" ... "TTT" (input A, input B,
# output), 48 x 16 pixels each, side by side in TRUTH_ROWS order: a green square for on, a dark
# one for off, the output apart from the inputs.
TRUTH_ROWS = [a + b + o for a in "FT" for b in "FT" for o in "FT"]


def truth_pixel(x, y):
    row, fx = divmod(x, 48)
    cell, cx = divmod(fx, 16)
    if cx < 2 or cx >= 14 or y < 2 or y >= 14 or (cell == 2 and cx < 4):
        return (0, 0, 0, 0)
    on = TRUTH_ROWS[row][cell] == "T"
    return (60, 220, 90, 255) if on else (70, 40, 40, 255)


# The HUD's interaction icons, 64 x 64 each, side by side in HUD_ICONS order, all in one yellow so
# that a picture shows the prompt by its colour: "None" is empty, the others a ring with a mark.
HUD_ICONS = ["None", "Use", "Sit", "Steer", "Hit", "PlaceLift", "PlaceOnLift"]


def icon_pixel(x, y):
    kind, fx = divmod(x, 64)
    if kind == 0:
        return (0, 0, 0, 0)
    dx, dy = fx - 31.5, y - 31.5
    r = (dx * dx + dy * dy) ** 0.5
    mark = {1: abs(dx) < 5 and abs(dy) < 5, 2: abs(dy - 6) < 4 and abs(dx) < 14, 3: abs(dx) < 3 or abs(dy) < 3,
            4: abs(abs(dx) - abs(dy)) < 4 and r < 18, 5: abs(dy - 10) < 3 and abs(dx) < 18,
            6: abs(dy - 10) < 3 and abs(dx) < 18 or abs(dx) < 6 and -12 < dy < 6}[kind]
    if 24 <= r <= 30 or (mark and r < 22):
        return (255, 230, 0, 255)
    return (0, 0, 0, 0)


# The removal ring: items "1" to "360", 32 x 32 each, 20 to a row; item n shows the first n degrees
# of a white ring, clockwise from the top.
def ring_pixel(x, y):
    import math
    n = (y // 32) * 20 + x // 32 + 1
    fx, fy = x % 32 - 15.5, y % 32 - 15.5
    r = (fx * fx + fy * fy) ** 0.5
    angle = (math.degrees(math.atan2(fx, -fy)) + 360.0) % 360.0
    if n <= 360 and 11 <= r <= 15 and angle < n:
        return (255, 255, 255, 230)
    return (0, 0, 0, 0)


def marker_pixel(up, active):
    def pixel(x, y):
        cx, cy = x - 15.5, y - 15.5
        if cx * cx + cy * cy > 15.0 * 15.0:
            return (0, 0, 0, 0)
        ground = (70, 150, 230, 255) if up else (90, 190, 110, 255)
        if active:
            ground = tuple(min(255, c + 60) for c in ground[:3]) + (255,)
        # The arrow: a shaft four pixels wide and a head, pointing up or down.
        ay = -cy if up else cy
        shaft = abs(cx) <= 2.0 and -9.0 <= ay <= 4.0
        head = 0.0 <= ay - 1.0 <= 8.0 and abs(cx) <= 8.0 - (ay - 1.0)
        return (255, 255, 255, 255) if shaft or head else ground
    return pixel


def main():
    write_png(os.path.join(SKINS, "PaintToolSlot.png"), 32, 16, slot_pixel)
    write_png(os.path.join(SKINS, "GuiSwatches.png"), 8 * len(SWATCHES), 8, swatch_pixel)
    write_png(os.path.join(SKINS, "Pointers.png"), 96, 32, pointer_pixel)
    write_png(os.path.join(SKINS, "TruthTable.png"), 48 * len(TRUTH_ROWS), 16, truth_pixel)
    write_png(os.path.join(SKINS, "HudIcons.png"), 64 * len(HUD_ICONS), 64, icon_pixel)
    write_png(os.path.join(SKINS, "FeedbackRing.png"), 32 * 20, 32 * 18, ring_pixel)
    for up, name in ((True, "uploaded"), (False, "downloaded")):
        write_png(os.path.join(SKINS, f"blueprint_{name}.png"), 32, 32, marker_pixel(up, False))
        write_png(os.path.join(SKINS, f"blueprint_{name}_active.png"), 32, 32, marker_pixel(up, True))


if __name__ == "__main__":
    main()
