#!/usr/bin/env bash
# A character sitting in a seat it built, in the real game program, the way a new player gets
# there. Under Xvfb the game starts into its main menu and hosts a new Flat creative world (no save
# is prepared), and xdotool alone drives the host:
#  - the inventory's search finds the seat, dragged onto the quickbar's key 4;
#  - a click builds the seat on the ground ahead, and E at it sits the character down;
#  - seen from behind in third person the character sits up in the seat: above the seat's top its
#    head, hair, shirt and arms stand taller than they are wide, and rise above the seat by more
#    than half the seat's height. A figure lying on its side beside the seat barely rises above it.
#  - a second game then joins on a display of its own and sees the character sit up in the seat too;
#  - a tap of E gets the host's character up, and W walks it away.
# Usage: seat_pose_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
mask_quickbar

# ---- A new Flat world hosted from the main menu ----------------------------------------------------
pick_port
# A fast mouse turns a quarter in 250 pixels: 0.36 degrees a pixel.
settle_user host '"MouseSpeed": 2.0'
settle_user client '"MouseSpeed": 2.0'
xdotool mousemove 640 360
start_menu 4621
find_host_window
new_world Bench 1
# The host walks a few metres ahead of the spawn point, where the joining player appears later.
xdotool keydown w; sleep 1; xdotool keyup w

# ---- The seat from the inventory onto the quickbar ------------------------------------------------
# The inventory's search box lies over its item grid, whose first cell is at (252, 162); the
# window's quickbar cells are 60 px apart from x 228, at y 635, as on the play screen.
shot hotbar_before
xdotool key i; sleep 2
click 500 100
xdotool type --delay 80 passenger; sleep 1.5
xdotool mousemove 400 400; sleep 0.5
drag_through xdotool 252 162 400 300 438 450 438 560 438 635
# The pointer goes back to the middle while the inventory still has it: once the inventory
# is closed, the view turns with every move of the mouse.
xdotool mousemove 640 360; sleep 0.5
xdotool key i; sleep 2
seat_on_quickbar() {
  last_change="$(VORLIX_SHOT_MASK= changes hotbar_before hotbar_after 408 605 468 665)"
  above "$(field "$last_change" 1)" 0.05
}
shot_until hotbar_after seat_on_quickbar ||
  fail "the seat dragged onto quickbar cell 4 is not on the play screen's quickbar ($(field "$last_change" 1) of it changed)"

# ---- The seat built ahead, and the character sat down in it --------------------------------------
# 76 mouse steps down the look ray meets the ground 2.5 m ahead.
xdotool key 4; sleep 1
xdotool mousemove_relative -- 0 76; sleep 1
shot ground
xdotool mousedown 1; sleep 1; xdotool mouseup 1
built() { above "$(changed ground seat_built 100 40 1000 590)" 0.01; }
shot_until seat_built built || fail "the click on the ground built no seat that the view shows"
xdotool key e
wait_count "The player sat down" 1 || fail "E at the seat did not sit the character down (no \"The player sat down\" in the host's log)"

# Seated, the host's view is behind the character in third person (V toggles it; the seated view
# starts there). The seat is the grey and dark blue ("cool") pixels in the middle of the picture;
# the character's head, hair, shirt and arms the warm ones. <shot> <take> [box]: above the seat's
# top the warm pixels rise more than half the seat's height over it and, seen from behind, stand
# taller than wide.
sits_up() {
  local box=("${@:2}") top height
  last_seat="$(python3 "$measure" extent "$work/$1.xwd" cool "${box[@]}")"
  above "$(field "$last_seat" 1)" 100 || { last_figure="no seat"; return 1; }
  top="$(field "$last_seat" 3)"
  height=$(($(field "$last_seat" 5) - top))
  last_figure="$(python3 "$measure" extent "$work/$1.xwd" warm "${box[0]}" "${box[1]}" "${box[2]}" "$top")"
  above "$(field "$last_figure" 1)" 100 &&
    above "$((top - $(field "$last_figure" 3)))" "$((height / 2))" &&
    { [ "${seen_from:-behind}" != behind ] ||
      above "$(($(field "$last_figure" 5) - $(field "$last_figure" 3)))" "$(($(field "$last_figure" 4) - $(field "$last_figure" 2)))"; }
}
middle=(240 60 1040 600)
shot_until seated sits_up seated "${middle[@]}" ||
  fail "seated and seen from behind, the character does not sit up in the seat (seat: $last_seat, figure above it: $last_figure)"
echo "the host's view: seat $last_seat, figure above it $last_figure"

# ---- A second game joins and sees the character in the seat ------------------------------------
start_second_display
join_game 4622
xdotool windowfocus --sync "$window"
# The joined player stands wherever the spawn point put it, often beside the seat, where the
# figure leaning back into the seat is as wide as it is tall: there it need only rise over the
# seat, which the host's view from behind has shown it upright in.
seen_from=aside
shot_until --client client_seated sits_up client_seated 0 0 1280 600 ||
  fail "the joined game does not show the character sitting up in the seat (seat: $last_seat, figure above it: $last_figure)"
echo "the joined game's view: seat $last_seat, figure above it $last_figure"

# ---- Up from the seat and away on foot ------------------------------------------------------------
# Seated, E (the seat's Use) asks to stand up, as Space does; Escape is left to the pause menu. A
# tap, not a hold: the press and the release may well fall between two frames.
xdotool windowfocus --sync "$window"
xdotool key e
wait_count "The player stood up" 1 || fail "E in the seat did not get the character up (no \"The player stood up\" in the host's log)"
# On foot, W walks the character on and the ground moves through the view (by 0.05 of it, as
# when the host steps aside); seated, W would go to the seat, which stands on the ground.
shot_settled stood 0.02 || true
walked() { shot walking; changed_more stood walking 0.05; }
hold_until w 30 walked || fail "after getting up, W does not walk the character away from the seat"

expect_games_running
echo "PASS: a new Flat world hosted from the menu, a seat from the inventory built on the ground, and the character sat in it upright, seen by the host in third person and by the joined game, then got up with E and walked away"
