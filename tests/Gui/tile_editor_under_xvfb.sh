#!/usr/bin/env bash
# The tile editor in the real game program, driven with xdotool under Xvfb on a 1280 x 720 screen:
#  - Create terrain and Tile builder in the main menu open the editor with its tool palette;
#  - Ctrl+N, "Medium" and Create start a 2 x 2 tile;
#  - "Terrain Height" in the palette and a drag with the left button raise a hill: the picture
#    under the brush changes, and its lit side is not burnt out to full brightness;
#  - Exit with the hill unsaved asks first; No keeps the editor and the hill;
#  - "Ground Texture" and the "Dirt" cell, then a drag, paint the ground there;
#  - "Ground Color", "#FF0000FF" typed into the colour editor's Hex row, then a drag, paint red;
#  - Ctrl+S asks for a name; "Hills" and Save write Tiles/<id>/Hills.tile with its description;
#  - "Assets" shows the asset library with its icons; its category menu offers "Nature"; the rock
#    dragged from the library lands on the tile where it is dropped; with grid mode on the
#    gizmo's x handle moves it in quarters; that move is unsaved work: Ctrl+O asks, and No keeps
#    it; Ctrl+S saves it into Hills.tile (read back by the tests program, the rock where the gizmo
#    left it); the pine dragged onto the tile stands there at its size in the game;
#  - space puts the preview figure on the ground, and a right drag with W held flies the camera;
#  - Ctrl+O asks (the pine is unsaved); Yes opens the open window over the tile, listing
#    Hills.tile first; Load opens it again, and Ctrl+S writes the reopened tile: the rock is still
#    where the gizmo left it and the unsaved pine is gone.
# Usage: tile_editor_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots as PNG
# pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

pick_port
settle_user host
xdotool mousemove 1200 100
start_menu 4711
find_host_window

open_tile_editor
shot editor
kill -0 "$host_pid" 2>/dev/null || fail "the game ended when the tile editor opened"
grep -q "asset library categories: Nature" "$host_log" || fail "the asset library has no categories"

# A new medium tile: the pop-up stands in the middle of the screen.
new_medium_tile
shot new-tile
above "$(changed editor new-tile 300 200 980 600)" 0.2 || fail "no tile was made"

# The height tool, then a drag in the middle of the tile.
click 112 152
shot_settled height-tool || fail "the height tool's picture did not settle"
stroke 640 420
shot hill
above "$(changed height-tool hill 540 320 740 520)" 0.05 || fail "the drag raised no hill"
# The hill's side turned to the sun shows brighter than the flat ground around it, not burnt out
# to the same full green.
burnt="$(python3 "$measure" clipped "$work/hill.xwd" 540 320 740 520)"
above 0.02 "$burnt" || fail "the lit ground is burnt out, its slopes unshaded: $burnt of the hill's pixels at full"

# The unsaved-changes question (the state's, as the window's close asks it): a yes/no pop-up
# centred on the screen under its title, No on its right.
asked_line="unsaved changes: asking before they are lost"
question_box="380 270 900 450"
no_button="720 435"
yes_button="560 435"
# <shot before> <what asks>: the question is logged and then shows over the picture.
await_question() {
  local asked
  asked="$(count "$asked_line")"
  shot_settled "$1" || true
  eval "$2"
  wait_count "$asked_line" $((asked + 1)) || fail "$2 did not ask about the unsaved work"
  shot_until "$1-question" changed_more "$1" "$1-question" 0.05 $question_box || fail "$2 logged its question but showed none"
}

# Exit with the hill unsaved asks; No keeps the editor with the hill.
await_question before-exit "click 682 16"
click $no_button
xdotool mousemove --sync 1200 700
question_gone() { above 0.02 "$(changed before-exit exit-kept $question_box)"; }
shot_until exit-kept question_gone || fail "No did not close the question or the editor went: $(changed before-exit exit-kept $question_box)"
kill -0 "$host_pid" 2>/dev/null || fail "the game ended after No"
above 0.05 "$(changed hill exit-kept 540 320 740 520)" || fail "the hill is not there after No"

# Ground texture 3 ("Dirt", the second cell of the second row) painted beside the hill.
click 112 180
click 1151 213
shot_settled dirt-tool || fail "the dirt tool's picture did not settle"
stroke 520 520
shot dirt
above "$(changed dirt-tool dirt 440 440 600 600)" 0.05 || fail "the dirt brush painted nothing"

# Red typed into the Hex row, then painted on the other side of the hill.
click 112 208
click 1083 662
xdotool key --clearmodifiers ctrl+a; sleep 0.2
xdotool type --delay 60 '#FF0000FF'; sleep 0.5
xdotool mousemove --sync 760 520; sleep 0.5
shot red-tool
xdotool mousedown 1
for step in $(seq 1 20); do xdotool mousemove --sync $((760 + step)) 520; sleep 0.1; done
xdotool mouseup 1
sleep 1
xdotool mousemove --sync 1200 700
shot_until red hue_more red 0 200 680 440 860 600 || true
red="$(python3 "$measure" hue "$work/red.xwd" 0 680 440 860 600)"
above "$(echo "$red" | cut -d' ' -f1)" 200 || fail "no red ground: $red"

# Ctrl+S on a tile without a name asks for one.
ask_tile_name
click 640 343
xdotool type --delay 80 Hills; sleep 0.5
click 552 383
tiles="$work/host/.local/share/Osterik/Vandrel/User/DefaultUser/Tiles"
described() { grep -qs '"name" : "Hills"' "$(dirname "$(find "$tiles" -mindepth 2 -maxdepth 2 -name Hills.tile 2>/dev/null | head -n 1)")/description.json"; }
wait_until "Tiles/<id>/Hills.tile with its description" described || true
saved="$(find "$tiles" -mindepth 2 -maxdepth 2 -name Hills.tile | head -n 1)"
[ -n "$saved" ] || fail "no Tiles/<id>/Hills.tile: $(find "$tiles" 2>/dev/null | head)"
[ -s "$(dirname "$saved")/description.json" ] || fail "the tile has no description"
grep -q '"name" : "Hills"' "$(dirname "$saved")/description.json" || fail "the description does not name the tile"

# The assets tool shows the library: "Category: All" over the rock's and the pine's icons.
click 112 124
xdotool mousemove --sync 1200 700
shot_settled library || fail "the library did not settle"
# The category button opens its menu: "All", then "Nature", which lists the same two assets.
click 1040 80
shot_until category-menu changed_more library category-menu 0.05 1004 94 1266 160 || fail "the category menu did not open"
click 1040 133
xdotool mousemove --sync 1200 700
shot_until nature changed_more category-menu nature 0.05 1004 94 1266 160 || true
shot_settled nature || true
above "$(changed category-menu nature 1004 94 1266 160)" 0.05 || fail "the category menu did not close"
above "$(changed library nature 1004 66 1266 94)" 0.02 || fail "the caption does not name the category"

# The rock dragged from its icon onto the ground west of the hill.
rock=4f0e6b3c-9a57-4c1e-8d2b-6a3f1e9c7b21
xdotool mousemove --sync 1053 147; sleep 0.3
xdotool mousedown 1
for step in $(seq 1 25); do xdotool mousemove --sync $((1053 - step * 20)) $((147 + step * 9)); sleep 0.05; done
sleep 0.5
xdotool mouseup 1
sleep 1
xdotool mousemove --sync 1200 700
await_line "$host_log" "Placed library asset {$rock}" || fail "the rock was not placed: $(grep -i "asset" "$host_log" | tail -n 3)"
shot_until dropped changed_more nature dropped 0.005 520 300 600 380 || true
grep "Placed library asset {$rock}" "$host_log" | tail -n 1
above "$(changed nature dropped 520 300 600 380)" 0.005 || fail "nothing shows where the rock was dropped: $(changed nature dropped 520 300 600 380)"

# With grid mode on, the gizmo's red handle dragged to the right moves the rock along x in whole
# quarters of a unit.
click 729 16
at() { grep "$1" "$host_log" | tail -n 1 | sed 's/.*at (\(.*\))/\1/'; }
dropped_at="$(at "Placed library asset {$rock}")"
xdotool mousemove --sync 615 335; sleep 0.5
xdotool mousedown 1
for step in $(seq 1 20); do xdotool mousemove --sync $((615 + step * 4)) $((335 - step * 2)); sleep 0.05; done
sleep 0.5
xdotool mouseup 1
sleep 1
xdotool mousemove --sync 1200 700
await_line "$host_log" "Gizmo drag ended" || fail "the gizmo did not take the drag"
moved_at="$(at "Gizmo drag ended")"
echo "dropped at $dropped_at, moved to $moved_at"
python3 - "$dropped_at" "$moved_at" <<'PY' || fail "the gizmo did not move the rock in quarters along x: $dropped_at -> $moved_at"
import sys
a = [float(v) for v in sys.argv[1].split(",")]
b = [float(v) for v in sys.argv[2].split(",")]
steps = (b[0] - a[0]) / 0.25
sys.exit(0 if abs(steps) >= 1 and abs(steps - round(steps)) < 0.01 and abs(b[1] - a[1]) < 1e-3 and abs(b[2] - a[2]) < 1e-3 else 1)
PY

# The move alone is unsaved work: Ctrl+O asks; No keeps the tile as it is.
await_question before-open "xdotool key --clearmodifiers ctrl+o"
click $no_button
xdotool mousemove --sync 1200 700
open_refused() { above 0.02 "$(changed before-open open-refused $question_box)"; }
shot_until open-refused open_refused || fail "No did not close the question: $(changed before-open open-refused $question_box)"

# Saved again in place: the tile file carries the rock.
xdotool key --clearmodifiers ctrl+s
# The file is read until it holds the rock (the save lands a frame or more after the key).
holds_rock() {
  env VORLIX_SAVED_TILE_PATH="$saved" VORLIX_SAVED_TILE_ASSET="$rock" "$tests" --gtest_also_run_disabled_tests \
    --gtest_filter=DISABLED_SavedTile.HoldsThePlacedAsset >"$work/tile-read.txt" 2>&1 &&
    grep -q '^\[  PASSED  \] 1 test' "$work/tile-read.txt"
}
if ! wait_until "the saved tile to hold the rock" holds_rock; then
  cat "$work/tile-read.txt"; fail "the saved tile does not hold the rock"
fi
grep "^asset " "$work/tile-read.txt"
# <x> of the rock in the saved tile is the x its move ended at.
rock_at_moved_x() {
  python3 - "$(grep "^asset $rock " "$work/tile-read.txt" | head -n 1 | awk '{print $4}')" "$moved_at" <<'PY'
import sys
saved, moved = sys.argv[1], sys.argv[2].split(",")
sys.exit(0 if saved and abs(float(saved) - float(moved[0])) < 1e-2 else 1)
PY
}
rock_at_moved_x || fail "the saved tile has the rock where it was before the move: $(grep "^asset " "$work/tile-read.txt")"

# The pine dragged from its icon onto the ground north of the hill stands there at its size in the
# game: a crown of its needles some twenty pixels tall on the framed tile, not a dot.
pine=b8d2c61a-3e4f-4a7b-9c05-1d6e8f2a4b93
shot before-pine
# The editor takes a press only in a frame that sees it: on a busy machine the drag is held at
# its ends and made again until the placement is logged.
placed=0
for _ in 1 2 3; do
  xdotool mousemove --sync 1150 147; sleep 0.5
  xdotool mousedown 1; sleep 1
  for step in $(seq 1 25); do xdotool mousemove --sync $((1150 - step * 16)) $((147 + step * 7)); sleep 0.15; done
  sleep 1
  xdotool mouseup 1
  xdotool mousemove --sync 1200 700
  await_line "$host_log" "Placed library asset {$pine}" 40 && { placed=1; break; }
done
[ "$placed" = 1 ] || fail "the pine was not placed: $(grep -i "asset" "$host_log" | tail -n 3)"
pine_drawn() {
  crown="$(python3 "$measure" appeared "$work/before-pine.xwd" "$work/pine.xwd" 2f5a2a 670 230 830 420)"
  above "$(field "$crown" 1)" 150 && above "$(($(field "$crown" 3) - $(field "$crown" 2)))" 12
}
shot_until pine pine_drawn || fail "no pine of its size where it was dropped: needles' pixels, top, bottom: $crown"

# Space held over the ground puts the preview figure there, drawn with the player model.
xdotool mousemove --sync 700 420
shot_settled before-figure || true
# Held until the figure shows.
hold_until space "$shot_deadline" eval 'shot figure; changed_more before-figure figure 0.004 680 390 720 430' || true
shot_settled figure || true
# Life-size on a whole framed tile the model is a few pixels tall, standing on the cursor's point.
above "$(changed before-figure figure 680 390 720 430)" 0.004 || fail "no preview figure: $(changed before-figure figure 680 390 720 430)"

# W with the right button held flies the camera forward: the whole view changes. W stays down
# until it has (a slow renderer flies little in a second).
xdotool mousedown 3
# W is held until the view has flown on: a busy machine flies less far in the same time.
hold_until w "$shot_deadline" eval 'shot flown; changed_more figure flown 0.2' || true
xdotool mouseup 3
above "$(changed figure flown)" 0.2 || fail "the camera did not fly: $(changed figure flown)"

# The pine is unsaved: Ctrl+O asks, and Yes shows the open window, which lists Hills.tile first.
xdotool mousemove --sync 1200 700
await_question before-reopen "xdotool key --clearmodifiers ctrl+o"
click $yes_button
xdotool mousemove --sync 1200 700
shot_until open-window changed_more before-reopen-question open-window 0.05 $question_box || fail "Yes showed no open window"
shot_settled open-window || true
click 450 206
click 438 530
await_line "$host_log" "Loading: .*Hills.tile" || fail "the tile was not opened again"
xdotool mousemove --sync 1200 700
shot_settled reopened || true
# Saved again as it was opened: the file holds what the editor reopened. A save writes a new file
# and renames it over the old one, so the file's inode tells when it has landed.
rm -f "$work/tile-read.txt"
inode="$(stat -c %i "$saved")"
reopened_saved() {
  [ "$(stat -c %i "$saved")" != "$inode" ] && holds_rock && [ "$(grep -c "^asset " "$work/tile-read.txt")" = 1 ] &&
    ! grep -q "^asset $pine" "$work/tile-read.txt"
}
asked="$(count "$asked_line")"
xdotool key --clearmodifiers ctrl+s
if ! wait_until "the reopened tile saved with the rock alone" reopened_saved; then
  cat "$work/tile-read.txt"; fail "the reopened tile is not the saved one"
fi
rock_at_moved_x || fail "the reopened tile lost the rock's move: $(grep "^asset " "$work/tile-read.txt")"
[ "$(count "$asked_line")" = "$asked" ] || fail "the reopened, unchanged tile was asked about"
kill -0 "$host_pid" 2>/dev/null || fail "the game ended while it was driven"
echo "PASS: $saved, reopened with the rock at x $(grep "^asset $rock " "$work/tile-read.txt" | awk '{print $4}')"
