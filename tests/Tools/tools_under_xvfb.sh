#!/usr/bin/env bash
# The built-in tools in the real game program. Under Xvfb the game hosts a save written by the
# tests program; the host walks backwards into a corner of two walls, where it stands at a known
# place, and a second game joins it on a display of its own, at the spawn point, from where it sees
# everything. xdotool drives the host:
#  - the connect tool (key 0) pressed on a lever and dragged to a light takes the lever as its
#    source, draws a line in the lever's colour from it to the pointer while dragging, and asks for
#    the connection on release (the tool states in the host's log); E on the lever then switches
#    it, and the light's effect brightens the bench about it in both pictures;
#  - the lift (key 9) picks up a yellow crate and places it, raised on the lift, where the host
#    aims: the crate moves in both pictures; placed again elsewhere, empty, the lift sets the crate
#    down on the ground where it held it;
#  - the sledgehammer (key 2) swings at a cyan cube: the cube is pushed away in both pictures.
# Usage: tools_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb, xdotool
# or xwd is missing, unless CI is set: there a missing tool fails the run. VORLIX_SHOTS=<folder>
# keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
mask_quickbar

# ---- The save, the two players and their settings ---------------------------------------------
write_save VORLIX_TOOLS_SAVE_PATH 'DISABLED_ToolsSave.Writes'
# A free UDP port of 26300-26399 (VORLIX_TOOLS_PORTS="<first> <last>" moves the range).
# shellcheck disable=SC2086
pick_port ${VORLIX_TOOLS_PORTS:-26300 26399}
settle_user host
settle_user client

xdotool mousemove 640 360
start_host 4201 "$work/world.db"
find_host_window
sleep 2

# Mouse motion: 1000 pixels turn the view by a quarter, sideways or up and down.
turn() { xdotool mousemove_relative -- "$1" "$2"; sleep 0.6; }

# ---- To the station: turned about, backwards into the wall, then right into the other ----------
to_station

# ---- The second game joins, on a display of its own --------------------------------------------
start_second_display
join_game 4202

# ---- The connect tool wires the lever to the light ---------------------------------------------
# Once the connect tool is in hand, the lever straight ahead shows its connection point in the
# lever's highlight colour (hue 266).
take_tool 0 || fail "the host did not take the connect tool"
shot_until connect_aimed hue_more connect_aimed 266 200 540 240 740 440 ||
  fail "the connect tool did not show the lever's connection point"
xdotool mousedown 1
await_line "$host_log" "state=use_idle" || { xdotool mouseup 1; fail "the connect tool did not take the lever as its source"; }
# The light's centre: 1 m right and 2.5 m ahead of the view's pivot, 21.8 degrees.
xdotool mousemove_relative -- 121 0; sleep 0.3
xdotool mousemove_relative -- 121 0
shot_until connect_dragging hue_more connect_dragging 266 40 470 250 620 470 || true
# The drag line: the lever's highlight colour (hue 266) between the lever, on the left, and the
# light, now at the middle of the picture.
line="$(hue connect_dragging 266 470 250 620 470)"
echo "the drag line: $(field "$line" 1) pixels of its colour between the lever and the light"
above "$(field "$line" 1)" 40 || fail "no line showed while dragging from the lever to the light"
xdotool mouseup 1
await_line "$host_log" "state=use_connect" || fail "the connect tool did not connect the lever to the light"
turn -242 0
shot_settled lever_aimed || fail "the host's view did not settle at the lever"
shot_settled --client client_unlit || fail "the joined game's view did not settle"
xdotool key e
shot_until lit brightened "the lit light on the host" lever_aimed lit || fail "the light did not shine on the host"
shot_until --client client_lit brightened "the lit light in the joined game" client_unlit client_lit ||
  fail "the light did not shine in the joined game"

# ---- The lift carries the crate elsewhere ------------------------------------------------------
shot_settled --client client_crate_before || fail "the joined game's view did not settle"
lift_crate
xdotool click 1
# <what> <hue> <before> <after> <pixels>: the body of that colour moved at least that far on the
# screen, or left the picture.
moved() {
  local m
  m="$(python3 "$measure" moved "$work/$3.xwd" "$work/$4.xwd" "$2")"
  echo "$1: moved $(field "$m" 1) pixels; $(field "$m" 2) pixels of it before, $(field "$m" 3) after"
  above "$(field "$m" 2)" 400 || return 1
  above "$(field "$m" 1)" "$5" || above "$(python3 -c "print($(field "$m" 2) / 20)")" "$(field "$m" 3)"
}
shot_until crate_lifted moved "the crate on the host" 60 lift_aimed crate_lifted 100 ||
  fail "the lift did not carry the crate on the host"
shot_until --client client_crate_lifted moved "the crate in the joined game" 60 client_crate_before client_crate_lifted 20 ||
  fail "the joined game did not see the lift carry the crate"

# ---- The lift sets the crate down there ---------------------------------------------------------
# Placed again, empty, 2 m further to the left, the lift lets the crate go: it comes down onto the
# ground where the lift held it, away from where it stood at first.
turn -200 0
shot_settled crate_on_lift || fail "the host's view did not settle"
shot_settled --client client_crate_on_lift || fail "the joined game's view did not settle"
xdotool click 1
# <on the lift> <set down>: "<pixels on the lift> <pixels set down> <pixels across> <pixels down>"
# of the yellow crate: how far its centre moved across the picture and its foot down.
set_down() {
  local a b
  a="$(python3 "$measure" colour "$work/$1.xwd" ffff00)"
  b="$(python3 "$measure" colour "$work/$2.xwd" ffff00)"
  python3 -c 'import sys; a, b = sys.argv[1].split(), sys.argv[2].split()
print(a[0], b[0], round(abs(float(b[1]) - float(a[1]))), int(b[4]) - int(a[4]))' "$a" "$b"
}
# <what> <measure> <most pixels across> <least pixels down>
stands_lower() {
  echo "$1: $(field "$2" 1) pixels of it on the lift, $(field "$2" 2) set down; $(field "$2" 3) pixels across, its foot $(field "$2" 4) pixels lower"
  above "$(field "$2" 1)" 400 && above "$(field "$2" 2)" 400 && above "$3" "$(field "$2" 3)" && above "$(field "$2" 4)" "$4"
}
shot_until crate_set eval 'stands_lower "the crate on the host" "$(set_down crate_on_lift crate_set)" 60 20' ||
  fail "the lift did not set the crate down on the host"
# The joined game draws the crate again once the body the server let go reaches it.
shot_until --client client_crate_set eval 'stands_lower "the crate in the joined game" "$(set_down client_crate_on_lift client_crate_set)" 20 6' ||
  fail "the joined game did not see the lift set the crate down"
turn 200 0

# ---- The sledgehammer pushes the cube ----------------------------------------------------------
take_tool 2 || fail "the host did not take the sledgehammer"
# The cube's centre: 1.2 m ahead, 1.2 m to the left and 1.025 m below the pivot.
turn 170 150
shot_settled cube_aimed || fail "the host's view did not settle at the cube"
shot_settled --client client_cube_before || fail "the joined game's view did not settle"
xdotool click 1
shot_until cube_hit moved "the cube on the host" 180 cube_aimed cube_hit 60 || fail "the sledgehammer did not push the cube on the host"
shot_until --client client_cube_after moved "the cube in the joined game" 180 client_cube_before client_cube_after 10 ||
  fail "the joined game did not see the cube pushed"

expect_games_running
echo "PASS: the connect tool drew its line and wired the lever to the light, which shone when switched, the lift carried the crate and set it down and the sledgehammer pushed the cube, on the host and in the joined game"
