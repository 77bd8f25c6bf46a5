#!/usr/bin/env bash
# Wiring a switch to a light in the real game program, the way a new player does it. Under Xvfb
# the game starts into its main menu and hosts a new Flat creative world (no save is prepared), a
# second game joins it on a display of its own, and xdotool alone drives the host:
#  - the inventory's search finds the switch ("lever": "switch" finds the button first) and the
#    spotlight, each dragged onto a quickbar cell;
#  - a drag over the ground with the plank block builds a row of planks: one creation;
#  - the switch goes on the row's top, the spotlight on its front face, towards the host;
#  - the connect tool pressed on the switch and released on the light wires them (the tool's
#    states in the host's log);
#  - E on the switch turns the light on: the light brightens the ground and the row about it in
#    both games; E again turns it off.
# Clicks and key strokes are quick, a press and its release between two frames, as a player's.
# Usage: switch_light_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
mask_quickbar

# ---- A new Flat world hosted from the main menu -------------------------------------------------
pick_port 26700 26799
# A fast mouse turns a quarter in 250 pixels: 0.36 degrees a pixel.
settle_user host '"MouseSpeed": 2.0'
settle_user client '"MouseSpeed": 2.0'
xdotool mousemove 640 360
start_menu 4711
find_host_window
new_world Lamp 1
shot_settled arrived || true

# <mouse steps across> <down>: a look that the view is seen to take. Just after a window closes the
# game may not have taken the pointer back yet, and the motion is lost: the look is made again.
sure_look() {
  shot look_before
  for _ in 1 2 3; do
    look "$1" "$2"
    shot_deadline=15 shot_until look_after changed_more look_before look_after 0.05 0 40 1280 590 && return 0
  done
  fail "three looks of ($1, $2) did not turn the view"
}

# ---- From the inventory onto the quickbar ---------------------------------------------------------
# `take <search word> <quickbar cell>`: the one item the word finds, dragged onto the cell (key
# cell + 1).
xdotool key i; sleep 2
take lever 4; take spotlight 5
# The pointer goes back to the middle while the inventory still has it: once the inventory
# is closed, the view turns with every move of the mouse.
xdotool mousemove 640 360; sleep 0.5
xdotool key i; sleep 2

# ---- A row of planks, the switch on its top, the spotlight at its other end ------------------------
# 60 mouse steps down the look ray meets the ground a little ahead. The plank block (key 3) pressed
# there and dragged to the right builds a row along the ground.
sure_look 0 60
# <key>: an item of the quickbar (not a tool) taken in hand in place of the handbook: the handbook is
# put away when the server answers, which the host's log tells.
take_item() {
  local put_away
  put_away="$(count "state=unequip")"
  xdotool key "$1"
  wait_count "state=unequip" $((put_away + 1)) || fail "the handbook was not put away for key $1"
}
# <shot>: the item in hand shows its preview by the cross-hair, against the shot taken with the
# handbook. A click before the game has tested the preview's place builds nothing, so the player
# waits for the preview, and so does the run.
aim_box=(560 280 720 440)
preview_shown() {
  shot_until "preview_$1" changed_more "$1" "preview_$1" 0.005 "${aim_box[@]}" ||
    fail "no preview of $2 by the cross-hair"
}
# A new player holds the handbook.
shot_settled ground || true
take_item 3
preview_shown ground "the plank block"
# Held, the drag shows the row's see-through preview growing to the right of the cross-hair's first
# place; the button comes up once it spans a row.
xdotool mousedown 1; sleep 1
look 15 0; look 15 0; look 15 0; look 15 0
row_previewed() { changed_more ground "$1" 0.02 500 250 760 450; }
shot_until row_preview row_previewed row_preview || echo "no row's preview while dragging"
xdotool mouseup 1
# "<pixels> <left> <top> <right> <bottom>" of the row's warm (plank) pixels in a shot.
row_box() { python3 "$measure" extent "$work/$1.xwd" warm 0 40 1280 590; }
row_built() { above "$(field "$(row_box "$1")" 1)" 3000; }
shot_until row row_built row || fail "no row of planks was built ($(row_box row))"
# The handbook (key 1) in hand draws no preview over what a shot measures. A key pressed in the
# frame of the release would take the item away before it is built: the player waits for the row.
take_tool 1 || fail "the host did not take the handbook"

# <finder> [arguments]: the view turned until the cross-hair lies on the point the finder gives
# ("<pixels> <x> <y>" in a shot: finder <shot> [arguments]), within aim_within pixels (5), at most
# ten looks, each once the view holds still. A mouse step turns the view by about five pixels at
# the middle of the picture.
aim_within=5
aim_with() {
  local got x y dx dy
  for _ in $(seq 1 10); do
    shot_settled aim || true
    got="$("$1" aim "${@:2}")"
    above "$(field "$got" 1)" 40 || { echo "nothing to aim at in view ($1 ${*:2}: $got)"; return 1; }
    x="$(calc "int($(field "$got" 2))")" y="$(calc "int($(field "$got" 3))")"
    dx=$((x - 640)) dy=$((y - 360))
    [ "${dx#-}" -le "$aim_within" ] && [ "${dy#-}" -le "$aim_within" ] && return 0
    xdotool mousemove_relative -- "$(calc "round($dx / 5.2)")" "$(calc "round($dy / 5.2)")"; sleep 0.5
  done
  echo "the cross-hair did not settle on what $1 ${*:2} finds"; return 1
}
# <shot> <fraction across> <fraction down>: that point of the row's box.
row_point() {
  local got
  got="$(row_box "$1")"
  echo "$(field "$got" 1) $(calc "$(field "$got" 2) + ($(field "$got" 4) - $(field "$got" 2)) * $2") $(calc "$(field "$got" 3) + ($(field "$got" 5) - $(field "$got" 3)) * $3")"
}
aim_on() { aim_with row_point "$@"; }
# <shot>: the middle of the switch's connection point, which shows in the connect tool's colour
# (hue 266) while the tool is in hand.
switch_point() { hue "$1" 266 0 40 1280 590; }
# <shot>: the middle of the grey-blue spotlight right of the row's middle (the switch's base on its
# left end is grey-blue too).
light_point() {
  local middle got
  middle="$(calc "int(($(field "$(row_box "$1")" 2) + $(field "$(row_box "$1")" 4)) / 2)")"
  got="$(python3 "$measure" extent "$work/$1.xwd" cool "$middle" 40 1280 590)"
  echo "$(field "$got" 1) $(calc "($(field "$got" 2) + $(field "$got" 4)) / 2") $(calc "($(field "$got" 3) + $(field "$got" 5)) / 2")"
}
# The host walks up to the row, a short step at a time with the view kept on its middle, until
# the row's box is 100 pixels tall: its top then shows about as tall as its front.
for _ in $(seq 1 30); do
  aim_on 0.5 0.5 || fail "the row went out of view"
  got="$(row_box aim)"
  [ $(($(field "$got" 5) - $(field "$got" 3))) -ge 100 ] && break
  xdotool keydown w; sleep 0.3; xdotool keyup w
done

# <key> <shot> <what>: the item of that key built where the cross-hair is: its model takes the
# place of its see-through preview, then the handbook comes back into the hand.
build_here() {
  shot_settled "$2" || true
  take_item "$1"
  preview_shown "$2" "$3"
  xdotool click 1
  shot_until "built_$2" changed_more "preview_$2" "built_$2" 0.02 "${aim_box[@]}" || fail "$3 was not built"
  take_tool 1 || fail "the host did not take the handbook"
}
aim_on 0.12 0.2 || fail "the cross-hair did not reach the row's left end"
build_here 5 switch_aimed "the switch"
aim_on 0.88 0.2 || fail "the cross-hair did not reach the row's right end"
build_here 6 light_aimed "the spotlight"

# ---- The connect tool wires the switch to the light -------------------------------------------
# Pressed on the switch's connection point, held and released on the light: the host's log tells
# the tool's states.
take_tool 0 || fail "the host did not take the connect tool"
aim_with switch_point || fail "the cross-hair did not reach the switch"
shot_until connect_aimed hue_more connect_aimed 266 100 "${aim_box[@]}" ||
  fail "the connect tool did not show the switch's connection point"
xdotool mousedown 1
await_line "$host_log" "state=use_idle" || { xdotool mouseup 1; fail "the connect tool did not take the switch as its source"; }
# The light stands some 40 pixels across and its box moves with the row's middle as the view
# turns: a point within 15 pixels of the box's middle lies on it.
aim_within=15 aim_with light_point || { xdotool mouseup 1; fail "the cross-hair did not reach the light while dragging"; }
xdotool mouseup 1
await_line "$host_log" "state=use_connect" ||
  fail "the connect tool did not connect the switch to the light (they stand on one creation)"

# ---- The second game joins ---------------------------------------------------------------------
# It appears at the spawn point, behind the host, and looks ahead at the row.
start_second_display
join_game 4712
xdotool windowfocus --sync "$window"

# ---- E on the switch turns the light on, E again off ------------------------------------------
# Wired, the light follows the switch, which is off: the ground about it is dark. The handbook in
# hand, the view turns onto the switch's red knob (the connect tool's marks are gone).
take_tool 1 || fail "the host did not take the handbook"
knob_point() { hue "$1" 0 0 40 1280 590; }
aim_with knob_point || fail "the cross-hair did not reach the switch's knob"
shot_settled unlit || fail "the host's view did not settle at the switch"
shot_settled --client client_unlit || fail "the joined game's view did not settle"
xdotool key e
shot_until lit brightened "the lit light on the host" unlit lit || fail "the light did not shine on the host"
shot_until --client client_lit brightened "the lit light in the joined game" client_unlit client_lit ||
  fail "the light did not shine in the joined game"
xdotool key e
shot_until dark_again brightened "the light put out on the host" dark_again lit || fail "E again did not put the light out on the host"
shot_until --client client_dark_again brightened "the light put out in the joined game" client_dark_again client_lit ||
  fail "E again did not put the light out in the joined game"

expect_games_running
echo "PASS: a new Flat world hosted from the menu, the switch and the spotlight from the inventory, a row of planks with both on it, the connect tool's drag wired them, and E turned the light on and off on the host and in the joined game"
