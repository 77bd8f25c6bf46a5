#!/usr/bin/env bash
# Every part and every item icon as a player sees them in the real game program. Under Xvfb the
# game opens a creative save (written by the tests program) with every part of the shape database
# standing in rows on magenta ledges before a magenta wall ahead of the spawn point:
#  - each part shows as a patch of its own in front of the wall, no two patches alike and none a
#    plain light grey box (the look every part once shared);
#  - the inventory key opens the window on the creative items, blocks, parts and harvestables: no
#    two of their icons alike and none a plain light grey box.
# Usage: part_rows_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
mask_quickbar
distinct="$game_run_support/distinct_pictures.py"

write_save VORLIX_PART_ROW_SAVE_PATH 'DISABLED_PartRowSave.Writes'
parts="$(grep -c '^part ' "$work/world.db.layout")"
items="$(grep -c '^\(block\|harvestable\|part\) ' "$work/world.db.layout")"
echo "the save holds $parts parts; the inventory $items blocks, harvestables and parts"
pick_port
settle_user host
xdotool mousemove 640 360
start_host 4851 "$work/world.db"
find_host_window
# Slot 1's tool draws nothing in the hand.
xdotool key 1

# ---- The parts before the wall -----------------------------------------------------------------
# The wall fills the view above the quickbar; the parts are the patches in it. The world is drawn
# a little at a time on a busy machine: the screen is taken again until every part is there and
# the pictures are each their own.
view=(0 0 1280 590)
rows_seen() { python3 "$distinct" patches "$work/parts.xwd" "$parts" "${view[@]}" >"$work/parts.txt"; }
if ! shot_until parts rows_seen; then
  cat "$work/parts.txt"
  fail "the $parts parts before the wall do not each show a picture of their own"
fi
echo "the parts before the wall: $(grep -c '^picture' "$work/parts.txt") pictures, each its own"

# ---- The inventory's icons ---------------------------------------------------------------------
# The panel's item grid starts at (220, 130) with cells 65 px square, nine to a row.
xdotool key i
icons_seen() { python3 "$distinct" cells "$work/icons.xwd" "$items" 220 130 65 9 >"$work/icons.txt"; }
if ! shot_until icons icons_seen; then
  cat "$work/icons.txt"
  fail "the inventory's $items item icons are not each their own"
fi

expect_games_running
echo "PASS: the $parts parts in their rows and the $items block, part and harvestable icons of the inventory each show a picture of their own, none a plain light grey box"
