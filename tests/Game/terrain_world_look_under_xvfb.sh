#!/usr/bin/env bash
# A new Terrain world as its player sees it. Under Xvfb the game starts into its main menu with
# the foliage off, and the player hosts a new Terrain world from it:
#  - the load builds the block texture arrays, the five tiling classes in order, and the hosted
#    game writes no ERROR line in its first 30 seconds;
#  - a plank block (key 3) and a cobblestone block (key 4) built on the ground show their
#    textures' detail, not one flat colour per face;
#  - the foliage turned up in the pause menu's options grows grass tufts on the ground ahead, and
#    they stand upright: each tuft is wider at its foot than at its points.
# Usage: terrain_world_look_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when
# Xvfb, xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots
# as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
mask_quickbar

pick_port
settle_user host '"MouseSpeed": 2.0, "Foliage": 0'
xdotool mousemove 1200 100
start_menu 4811
find_host_window
new_world Grassland 2
hosted=$SECONDS

# ---- The load built the block texture arrays, one tiling class after the other ---------------
arrays="$(grep -o "Creating [0-9]*x[0-9]* block texture arrays\.\.\." "$host_log" | tr '\n' ' ' || true)"
expected="Creating 1x1 block texture arrays... Creating 2x2 block texture arrays... Creating 4x4 block texture arrays... Creating 8x8 block texture arrays... Creating 16x16 block texture arrays... "
[ "$arrays" = "$expected" ] || fail "the load did not build the block texture arrays in order: '$arrays'"

# The view once it stands still: the player falls onto the ground at the spawn point first.
# A shot that differs from the one before becomes the one before, for the next retake.
still() {
  changed "$1" "$1_before" | awk '{exit !($1 < 0.002)}' && return 0
  cp "$work/$1.xwd" "$work/$1_before.xwd"
  return 1
}
settled_shot() {
  shot "$1_before"
  shot_until "$1" still "$1" || fail "the view of $1 did not come to rest"
}

# ---- Blocks: a plank and a cobblestone block built ahead show their textures' detail -----------
# Looking down at the ground a few steps ahead; slot 1's tool draws nothing, so the shots that
# measure a block are taken with it in hand.
xdotool mousemove 640 360
xdotool mousemove_relative -- 0 65
settled_shot bare
# The box of what building changed: <shot before> <shot after>.
built_box() { changes "$1" "$2" 0 0 1280 590 | cut -d' ' -f2-; }
# The block's colour fills what changed, and its ghost is gone: <before> <after> <colour>.
shows_block() {
  local box
  box="$(built_box "$1" "$2")"
  [ "$(field "$box" 1)" != -1 ] && above "$(field "$(colour "$2" "$3" $box)" 1)" 400 && still "$2"
}
# A busy machine may draw a frame a second or less: the block's ghost is awaited before the
# click, and the block in its place (the picture changes again) before slot 1 is taken back.
build() {  # <hotbar key> <shot before> <shot after> <the block's colour>
  xdotool key "$1"
  shot_until "$3_ghost" changed_more "$2" "$3_ghost" 0.002 0 0 1280 590 || fail "key $1 showed no ghost of its block"
  shot_settled "$3_ghost" || true
  xdotool click 1
  shot_until "$3_placed" changed_more "$3_ghost" "$3_placed" 0.002 0 0 1280 590 || true
  xdotool key 1
  shot "$3_before"
  shot_until "$3" shows_block "$2" "$3" "$4" || fail "building with key $1 showed no block: $(built_box "$2" "$3")"
}
build 3 bare plank_built c49a5c
xdotool mousemove_relative -- 60 0
settled_shot before_cobble
build 4 before_cobble cobble_built 7d7b74
# "<pairs> <fraction>" of side by side pixels of the block's colour that differ, inside the box of
# what its building changed. A flat coloured block differs only along its edges (about 0.02).
detail() { python3 "$measure" detail "$work/$2.xwd" "$3" $(built_box "$1" "$2"); }
plank="$(detail bare plank_built c49a5c)"
cobble="$(detail before_cobble cobble_built 7d7b74)"
echo "detail (pairs, differing fraction): plank $plank, cobblestone $cobble"
for measured in "plank $plank" "cobblestone $cobble"; do
  set -- $measured
  above "$2" 100 || fail "too little of the $1 block is in sight: $measured"
  above "$3" 0.08 || fail "the $1 block shows a flat colour, not its texture: $measured"
done

# ---- Grass: none with the foliage off, upright tufts once it is turned up ----------------------
settled_shot no_grass
# The pause menu's Options, its graphics page: Foliage one step up (Low); Escape closes the
# options and the pause menu.
xdotool key F10
shot_until paused changed_more no_grass paused 0.05 || fail "F10 showed no pause menu"
click 638 324
shot_until options changed_more paused options 0.05 || fail "the pause menu's Options showed no options"
shot_settled options || true
click 919 422
xdotool key Escape
# "<tufts> <pixels in their top quarters> <in their bottom quarters>" of what grew on the ground
# in the lower part of the view, where the tufts stand apart.
grown() { python3 "$measure" tufts "$work/no_grass.xwd" "$work/$1.xwd" 0 200 1280 590; }
tufts_grown() { grown "$1" | awk '{exit !($1 >= 10)}'; }
shot_until grass tufts_grown grass || fail "no grass grew with the foliage turned up: $(grown grass)"
tufts="$(grown grass)"
echo "grass (tufts, pixels in their top quarters, in their bottom quarters): $tufts"
above "$(field "$tufts" 3)" "$(calc "$(field "$tufts" 2) * 1.5")" ||
  fail "the grass tufts are not wider at their foot than at their points: they hang upside down ($tufts)"

# ---- No ERROR line after 30 seconds of hosting ------------------------------------------------
while [ $((SECONDS - hosted)) -lt 30 ]; do sleep 1; done
expect_games_running
errors="$(grep -c "ERROR" "$host_log" || true)"
[ "$errors" = 0 ] || fail "the hosted game wrote $errors ERROR lines: $(grep "ERROR" "$host_log" | head -n 5)"
echo "PASS: the load built the five block texture arrays, the grass stands upright, the plank and cobblestone blocks show their textures, and no ERROR line in 30 s"
