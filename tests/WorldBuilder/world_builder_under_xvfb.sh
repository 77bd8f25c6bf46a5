#!/usr/bin/env bash
# The world builder in the real game program under Xvfb on a 1280 x 720 screen: from the main
# menu, Create terrain and World builder load the world builder's state; the user's own tile is
# listed first with its icon, the list scrolls a row each way and Workshop, without a store, is
# harmless; the editor window shows the world's ground under the sky, with the placement marker
# and its outline under the mouse and the placed tiles' terrain; three tiles are placed, one turned
# from its tool panel, one erased and brought back with Ctrl+Z; the world saved as "Hills" is a
# world content with its file and one
# dependency, the user tile; the new game lists "Hills" and Create hosts a game on its world file.
# Usage: world_builder_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

pixel() { python3 "$measure" pixel "$work/$1.xwd" "${@:2}"; }
click() { xdotool mousemove --sync $1 $2; sleep 0.4; xdotool click 1; sleep 0.8; }
shot() {
  xwd -silent -id "$window" >"$work/$1.xwd"
  if [ -n "${VORLIX_SHOTS:-}" ]; then mkdir -p "$VORLIX_SHOTS"; python3 "$measure" png "$work/$1.xwd" "$VORLIX_SHOTS/$1.png"; fi
}

# The user's own tile: a copy of a game tile in a tile content folder.
user="$work/host/.local/share/Osterik/Vandrel/User/DefaultUser"
tile_id="5a1e0000-0000-4000-8000-000000000055"
mkdir -p "$user/Tiles/$tile_id"
cp "$(dirname "$game")/../Data/Terrain/Tiles/normal_meadow.tile" "$user/Tiles/$tile_id/Mine.tile"
printf '{"type":"Tile","name":"Mine","localId":"%s"}' "$tile_id" >"$user/Tiles/$tile_id/description.json"
# --- Tile icons: the user's tile has a magenta picture beside it, as the tile editor saves one.
python3 - "$user/Tiles/$tile_id/$tile_id.png" <<'PY'
import struct, sys, zlib
w, h = 44, 30
rows = b"".join(b"\0" + b"\xff\x00\xff" * w for _ in range(h))
chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY

# Two damaged tiles the registry finds before the user's own (their folders sort first): one cut
# short, one whose size words are byte-swapped. Neither may be offered; each is named once.
# They come without icons.
provokes "Left the tile .*/(short|swapped)\.tile.* out of the tile list"
provokes "No icon file found for tile: Damaged (short|swapped)$"
for damage in short swapped; do
  id="00000000-0000-4000-8000-0000000000$([ $damage = short ] && echo 01 || echo 02)"
  mkdir -p "$user/Tiles/$id"
  printf '{"type":"Tile","name":"Damaged %s","localId":"%s"}' "$damage" "$id" >"$user/Tiles/$id/description.json"
  python3 - "$(dirname "$game")/../Data/Terrain/Tiles/normal_meadow.tile" "$user/Tiles/$id/$damage.tile" "$damage" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
if sys.argv[3] == "short":
    data = data[:len(data) // 3]
else:
    data[32:36] = data[32:36][::-1]
    data[36:40] = data[36:40][::-1]
open(sys.argv[2], "wb").write(data)
PY
done

pick_port
start_menu 4955
find_host_window
sleep 1
# Main menu: Create terrain is the third button of the panel at the root's bottom left; the
# Create terrain panel, put at the root's bottom beside it, has World builder on top.
click $(at 0 317 256 403 0.5 0.365)
click 434 614
wait_count "Loading WorldBuilder" 1 || fail "the world builder was not loaded: $(tail -n 20 "$host_log")"
wait_count "Load finished" 2 || fail "the world builder's load did not finish: $(tail -n 20 "$host_log")"
grep -q "could not be run" "$host_log" && fail "the world builder's script did not run"

# --- Tile icons and the list's scrolling. Rows are 68 px high from (5, 97); a row's icon is at
# its left, centred near (54, 129) in the first row. "<" and ">" under the list scroll it a row.
is_magenta() {
  python3 - "$(pixel "$1" "$2" "$3")" <<'PY'
import sys
c = sys.argv[1]
r, g, b = int(c[0:2], 16), int(c[2:4], 16), int(c[4:6], 16)
sys.exit(0 if r > 200 and g < 60 and b > 200 else 1)
PY
}
# The list and the 3D view are drawn a while after the load on a busy machine.
shot_until world-builder is_magenta world-builder 54 129 || true
shot_settled world-builder || true
is_magenta world-builder 54 129 || fail "the user tile's icon is not shown first: $(pixel world-builder 54 129)"
for damage in short swapped; do
  [ "$(grep -c "Left the tile .*/$damage.tile.* out of the tile list" "$host_log")" = 1 ] ||
    fail "the damaged tile $damage.tile is not named once in the log: $(grep -i "$damage.tile" "$host_log" | head -n 3)"
done
grep -q "Bad mip section" "$host_log" && fail "a damaged tile was read: $(grep -m 1 "Bad mip section" "$host_log")"
second_row="$(pixel world-builder 54 197)"
not_magenta() { ! is_magenta "$@"; }
click 190 697
shot_until scrolled not_magenta scrolled 54 129 || fail "the list did not scroll"
[ "$(pixel scrolled 54 129)" = "$second_row" ] || fail "the second row is not first after a scroll: $(pixel scrolled 54 129) / $second_row"
click 65 697
shot_until scrolled-back is_magenta scrolled-back 54 129 || fail "the list did not scroll back"
# --- Workshop: this run has no store (-raknet), so the button has no page to open and the
# world builder carries on as it was.
click 1230 29
kill -0 "$host_pid" 2>/dev/null || fail "Workshop without a store ended the program"
# The editor window is the 3D view: green ground in the middle, the sky above the world's far
# corner, none of the state's plain background (1e1e1e) showing through.
python3 - "$(pixel world-builder 760 560 300 90)" <<'PY' || fail "the editor window shows no 3D view: $(pixel world-builder 760 560 300 90)"
import sys
(gr, gg, gb), (sr, sg, sb) = ([int(c[i:i + 2], 16) for i in (0, 2, 4)] for c in sys.argv[1].split())
assert gg > gr + 16 and gg > gb + 16, "ground"
assert sb >= sr and min(sr, sg, sb) > 0x50, "sky"
PY

# The tile list: items 64 px high from (5, 97). Filter "128" leaves the one size-2 game tile.
is_item() {
  python3 - "$(pixel "$1" "$2" "$3")" <<'PY'
import sys
c = sys.argv[1]
r, g, b = int(c[0:2], 16), int(c[2:4], 16), int(c[4:6], 16)
sys.exit(0 if abs(r - 0x3f) < 24 and abs(g - 0x4a) < 24 and abs(b - 0x66) < 24 else 1)
PY
}
click 125 77
not_second_item() { ! is_item filter-128 200 218; }
shot_until filter-128 not_second_item || fail "filter 128 shows a second tile"
is_item filter-128 200 150 || fail "no tile under filter 128: $(pixel filter-128 200 150)"
click 28 77
# The user's tile first, then the game's.
user_tile=(128 129)
game_tile=(128 197)
click "${user_tile[@]}"
# With a tile chosen, the marker and its orange outline follow the mouse over the ground.
xdotool mousemove --sync 600 500
outline() { python3 "$measure" colour "$work/$1.xwd" ff8000 540 440 660 560 | awk '{print $1}'; }
outlined() { [ "$(outline "$1")" -gt 40 ]; }
shot_until hover outlined hover || true
[ "$(outline world-builder)" -eq 0 ] || fail "an outline before any tile was chosen"
[ "$(outline hover)" -gt 40 ] || fail "no outline under the mouse: $(outline hover)"
marked="$(python3 "$measure" changes "$work/world-builder.xwd" "$work/hover.xwd" 580 490 596 504 | awk '{print $1}')"
python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > 0.3 else 1)" "$marked" || fail "no marker under the mouse: $marked"
click 700 400
click "${game_tile[@]}"
click 820 400
click 940 400
# <shot>: the darker outline lies round the cell under the pointer, and the user's tile's terrain
# is drawn where it went.
placed() {
  local n cx cy
  read -r n cx cy _ <<<"$(python3 "$measure" colour "$work/$1.xwd" ff4000 840 300 1040 500)"
  [ "$n" -gt 40 ] && python3 -c "import sys; sys.exit(0 if abs($cx - 940) < 40 and abs($cy - 400) < 40 else 1)" &&
    above "$(python3 "$measure" changes "$work/world-builder.xwd" "$work/$1.xwd" 690 380 712 396 | awk '{print $1}')" 0.5
}
shot_until placed placed placed || true
# --- The outline: the cell under the pointer, taken by the tile just placed there, is outlined
# in the darker orange of a place the selected tile cannot go; nothing was outlined before.
read -r n cx cy _ <<<"$(python3 "$measure" colour "$work/placed.xwd" ff4000 840 300 1040 500)"
[ "$n" -gt 40 ] || fail "no outline around the hovered cell"
python3 -c "import sys; sys.exit(0 if abs($cx - 940) < 40 and abs($cy - 400) < 40 else 1)" || fail "the outline is at ($cx, $cy), not at the pointer"
[ "$(python3 "$measure" colour "$work/world-builder.xwd" ff4000 256 58 1280 720 | cut -d' ' -f1)" = 0 ] || fail "an outline before anything was picked"
# Where the user's tile now stands the ground is the tile's own terrain.
built="$(python3 "$measure" changes "$work/world-builder.xwd" "$work/placed.xwd" 690 380 712 396 | awk '{print $1}')"
python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > 0.5 else 1)" "$built" || fail "the placed tile's terrain is not drawn: $built"
# The cursor tool, then a click on the middle tile opens its tool panel just above it.
click 128 29
click 820 400
shot tool-panel
click 820 365
# The small eraser takes the right tile away; Ctrl+Z brings it back.
click 211 29
click 940 400
xdotool key ctrl+z
sleep 0.5
# The world's name and Save.
click 883 29
xdotool type --delay 60 "Hills"
click 1050 29
saved_as() { [ -n "$(find "$user/Worlds" -name "$1.json" | head -n 1)" ]; }
wait_until "Hills.json in $user/Worlds" saved_as Hills || true

world_file="$(find "$user/Worlds" -name Hills.json | head -n 1)"
[ -n "$world_file" ] || fail "no Hills.json in $user/Worlds: $(find "$user" | head -n 40)"
python3 - "$world_file" "$(dirname "$world_file")/description.json" "$tile_id" <<'PY' || fail "the saved world is not as built"
import json, sys
world = json.load(open(sys.argv[1]))
description = json.load(open(sys.argv[2]))
cells = world["cellData"]
print("cells:", cells)
print("description:", description)
assert len(cells) == 3, "three tiles"
assert sum(1 for c in cells if c["path"].startswith("$TILE_")) == 1, "one user tile"
assert any(c["rotation"] != 0 for c in cells), "one tile turned"
assert description["name"] == "Hills"
assert [d["localId"] for d in (description.get("dependencies") or [])] == [sys.argv[3]], "one dependency, the user tile"
PY

# Clear world and its Yes empty the world; the load-world window brings Hills back (asking first:
# the cleared world is unsaved), saved again as Copy it holds the same cells; Copy is then deleted
# from the same window, with its folder.
# The window's worlds are 90 x 87 tiles from (399, 157), five to a row.
click 640 416
click 707 29
click 560 436
click 1139 29
shot load-window
click 444 200
# The cleared world is unsaved: Load asks before it replaces it, and Yes loads Hills.
asked="$(count "unsaved changes: asking before they are lost")"
click 804 537
wait_count "unsaved changes: asking before they are lost" $((asked + 1)) || fail "Load did not ask about the cleared world"
click 560 436
sleep 1
click 883 29
xdotool key ctrl+a
xdotool type --delay 60 "Copy"
click 1050 29
wait_until "Copy.json in $user/Worlds" saved_as Copy || true
click 640 416
copy_file="$(find "$user/Worlds" -name Copy.json | head -n 1)"
[ -n "$copy_file" ] || fail "no Copy.json"
python3 - "$world_file" "$copy_file" <<'PY' || fail "the loaded world is not the saved one"
import json, sys
a, b = (json.load(open(p))["cellData"] for p in sys.argv[1:3])
assert a == b, (a, b)
PY
click 1139 29
click 534 200
click 640 537
shot delete-confirm
click 560 416
sleep 0.5
click 476 537
gone() { [ ! -e "$copy_file" ]; }
wait_until "Copy.json to go" gone || true
[ -e "$copy_file" ] && fail "Copy was not deleted"
[ -d "$(dirname "$copy_file")" ] && fail "Copy's folder is still there"
[ -f "$world_file" ] || fail "deleting Copy took Hills too"

# Back to the menu; New game lists "Hills" as the third world and Create hosts a game on it.
click 45 29
wait_count "Load finished" 3 || fail "the menu did not load again"
# The menu's scene drifts behind it: on a quick machine it never holds still for long.
shot_deadline=20 shot_settled menu || true
fill_new_world OnHills 2
shot new-game
create_new_world
wait_count "Hosting .*/Save/OnHills.db" 1 || fail "Create did not host the new game"
grep -q "World file .*Hills.json" "$host_log" || fail "the new game is not on the Hills world"
wait_count "Load finished" 4 || fail "the game on Hills did not finish loading"
grep -q "World file not loaded" "$host_log" && fail "the game's terrain did not read the world file"
echo "the world builder built, saved and hosted Hills"
