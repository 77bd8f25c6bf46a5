#!/usr/bin/env bash
# A tile made in the tile editor, used by the world builder in the same run of the game, under
# Xvfb on a 1280 x 720 screen:
#  - Create terrain and Tile builder open the tile editor; Ctrl+N, "Medium" and Create start a
#    2 x 2 tile and the height tool raises a hill on it;
#  - Ctrl+S, "Fresh" and Save write Tiles/<id>/Fresh.tile, and a line under the view says so;
#  - Exit goes back to the main menu; Create terrain and World builder open the world builder,
#    whose list holds "Fresh" first, with the hill in its icon;
#  - "Fresh" placed on the world and the world saved as "Placed": its file names the new tile.
# Usage: tile_to_world_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

user="$work/host/.local/share/Osterik/Vandrel/User/DefaultUser"

pick_port
settle_user host
xdotool mousemove 1200 100
start_menu 4958
find_host_window

open_tile_editor
wait_count "Tile editor started" 1 || fail "the tile editor did not start"
new_medium_tile
click 112 152
stroke 640 420
shot before-save

# Saved under a new name; the note under the view tells of it.
ask_tile_name
click 640 343
xdotool type --delay 80 Fresh; sleep 0.5
click 552 383
noted() { above "$(changed before-save noted 440 660 840 690)" 0.1; }
shot_until noted noted || fail "no note of the save under the view: $(changed before-save noted 440 660 840 690)"
saved="$(find "$user/Tiles" -mindepth 2 -maxdepth 2 -name Fresh.tile | head -n 1)"
[ -n "$saved" ] || fail "no Tiles/<id>/Fresh.tile: $(find "$user/Tiles" 2>/dev/null | head)"
tile_id="$(basename "$(dirname "$saved")")"
echo "saved $saved"

# Back to the menu, then into the world builder.
click 682 16
wait_count "Load finished" 3 || fail "the menu did not come back: $(tail -n 5 "$host_log")"
click 128 463
click 434 614
wait_count "Loading WorldBuilder" 1 || fail "the world builder was not loaded"
wait_count "Load finished" 4 || fail "the world builder's load did not finish"
# The first row of the list: the new tile, named, with the hill's picture (green, not the
# game tiles' brown) as its icon.
listed() { python3 - "$(python3 "$measure" pixel "$work/world-builder.xwd" 30 129)" <<'PY'
import sys
c = sys.argv[1]
r, g, b = int(c[0:2], 16), int(c[2:4], 16), int(c[4:6], 16)
sys.exit(0 if g > r + 40 and g > b + 40 else 1)
PY
}
shot_until world-builder listed || fail "the first tile of the list is not the new one: $(python3 "$measure" pixel "$work/world-builder.xwd" 30 129)"

# Placed in the world, which is saved as "Placed".
click 128 129
click 700 400
click 883 29
xdotool type --delay 60 "Placed"
click 1050 29
placed_saved() { [ -n "$(find "$user/Worlds" -name Placed.json 2>/dev/null | head -n 1)" ]; }
wait_until "Placed.json in $user/Worlds" placed_saved || true
world_file="$(find "$user/Worlds" -name Placed.json 2>/dev/null | head -n 1)"
[ -n "$world_file" ] || fail "no Placed.json in $user/Worlds"
python3 - "$world_file" "$tile_id" <<'PY' || fail "the saved world does not hold the new tile"
import json, sys
cells = json.load(open(sys.argv[1]))["cellData"]
print("cells:", cells)
assert [c["path"] for c in cells] == ["$TILE_" + sys.argv[2] + "/Fresh.tile"], "one cell, the new tile"
PY
echo "PASS: the tile saved in the tile editor is placed by the world builder"
