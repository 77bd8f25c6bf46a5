#!/usr/bin/env bash
# The first steps of building a car in the real game program, the way a new player takes them.
# Under Xvfb the game starts into its main menu and hosts a new Flat creative world (no save is
# prepared), a second game joins it on a display of its own, and xdotool alone drives the host:
#  - the inventory key opens the inventory; its search finds a block, the driver's seat, the gas
#    engine, the bearing and the wheel, and each is dragged onto a cell of the window's quickbar:
#    the play screen's quickbar shows them in keys 4 to 8;
#  - the lift is placed ahead (a creation on the ground stands still), a drag on its top builds a
#    row of blocks out beyond it, and a bearing is built on the row's face beyond the lift;
#  - Q turns the wheel's preview so that its axle lies along the bearing's, and a click builds it
#    onto the bearing's free face, clear of the platform; both games show it.
# Clicks and key strokes are quick, a press and its release between two frames, as a player's.
# Usage: car_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb, xdotool or
# xwd is missing, unless CI is set: there a missing tool fails the run. VORLIX_SHOTS=<folder> keeps
# the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
mask_quickbar

# ---- A new Flat world hosted from the main menu -------------------------------------------------
pick_port 26600 26699
# A fast mouse turns a quarter in 250 pixels: 0.36 degrees a pixel.
settle_user host '"MouseSpeed": 2.0'
settle_user client '"MouseSpeed": 2.0'
xdotool mousemove 640 360
start_menu 4611
find_host_window

# Waits until the host's log holds the line at least n times: <line> <n> <what failed>.
wait_count() {
  for _ in $(seq 1 240); do
    [ "$(grep -c -- "$1" "$host_log" || true)" -ge "$2" ] && return 0
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.5
  done
  fail "$3 (waited for \"$1\" $2 times in the host's log)"
}
fill_new_world Garage 0
create_new_world
wait_count "Hosting .*/Save/Garage.db" 1 "Create did not host the new world"
wait_count "Load finished" 2 "the new world did not finish loading"
sleep 3
# The welcome window of a new world holds the pointer until its Close button puts it away.
click 640 470
xdotool mousemove 640 360
sleep 1
shot arrived

# A quick click with the create (1) or attack (3) button, and a quick key stroke.
press() { xdotool click "$1"; }
key() { xdotool key "$1"; sleep 0.5; }
# <number key> <shot>: the play screen's quickbar lights the cell of that key (1 to 9, then 0).
cell_lit() {
  local colour
  colour="$(VORLIX_SHOT_MASK= python3 "$measure" pixel "$work/$2.xwd" $((234 + 60 * (($1 + 9) % 10))) 611)"
  [ $((16#${colour:0:2})) -gt 96 ]
}
# <number key>: takes that quickbar cell's item in hand. The quickbar lights the cell at once, but
# the hand changes when the server answers: the handbook (key 1) is taken out or put away by a
# tool state event in the log, and a click before that goes to what was held before.
hold() {
  local equipped put_away
  shot "held_$1"
  cell_lit "$1" "held_$1" && return 0
  equipped="$(count "state=equip")" put_away="$(count "state=unequip")"
  xdotool key "$1"
  shot_until "held_$1" cell_lit "$1" "held_$1" || fail "key $1 did not light its quickbar cell"
  if [ "$1" = 1 ]; then
    wait_count "state=equip" $((equipped + 1)) "the handbook did not come into the hand"
  else
    wait_count "state=unequip" $((put_away + 1)) "the handbook was not put away for key $1"
  fi
}
look() { xdotool mousemove_relative -- "$1" "$2"; sleep 1; }

# The host steps to the left of the spawn point, where the joining player appears.
xdotool keydown a; sleep 0.5; xdotool keyup a
sleep 0.5
start_second_display
join_game 4612
xdotool windowfocus --sync "$window"
sleep 2

# ---- From the inventory onto the quickbar ---------------------------------------------------------
# The inventory's search box lies over its item grid, whose first cell is at (252, 162); the
# window's quickbar lies where the play screen's does, cells 60 px apart from x 228, at y 635.
cell_box() { echo "$((228 + 60 * $1)) 605 $((288 + 60 * $1)) 665"; }
shot hotbar_before
xdotool key i; sleep 2
# <search word> <quickbar cell>: the one item the word finds, dragged onto the cell. The grid
# takes the drag once the pointer has passed over it after typing.
take() {
  click 500 100
  for _ in $(seq 1 12); do xdotool key BackSpace; done
  xdotool type --delay 80 "$1"; sleep 1.5
  xdotool mousemove 400 400; sleep 0.5
  local x=$((258 + 60 * $2))
  drag_through xdotool 252 162 400 300 "$x" 450 "$x" 560 "$x" 635
}
take steel 3; take steering 4; take gas 5; take rotate 6; take tyre 7
xdotool key i; sleep 2
xdotool mousemove 640 360; sleep 0.5
# <quickbar cell>: the play screen's quickbar shows an item in it that was not there before.
cell_taken() {
  # shellcheck disable=SC2046
  last_change="$(VORLIX_SHOT_MASK= changes hotbar_before hotbar_after $(cell_box "$1"))"
  above "$(field "$last_change" 1)" 0.05
}
for cell in 3 4 5 6 7; do
  shot_until hotbar_after cell_taken "$cell" ||
    fail "the item dragged onto quickbar cell $cell is not on the play screen's quickbar ($(field "$last_change" 1) of it changed)"
  echo "quickbar cell $cell: $(field "$last_change" 1) of it changed"
done
grep -q "Container transaction from user 4611 refused" "$host_log" && fail "the host refused a quickbar request"

# ---- The lift, a row of blocks on it, a bearing on its face, a wheel on the bearing -----------------
# Shots that measure the world are taken with the handbook (key 1) in hand: no preview is drawn.
# The world's part of the host's picture, above the quickbar and left of the hand; the joined
# game stands beside the host and looks ahead: what the host builds lies low in its picture.
world=(100 40 1000 590)
client_world=(0 380 1280 720)
world_shot() { hold 1; shot "$1"; client_shot "client_$1"; hold "$2"; }
# <box variable> <least fraction> <before> <after>: that part of two shots changed at least so much.
changed_at_least() {
  local -n box="$1"
  last_change="$(changes "$3" "$4" "${box[@]}")"
  above "$(field "$last_change" 1)" "$2"
}
# <before> <after> <least changed fraction of the host's view> <of the joined game's> <what> <key
# taken again afterwards>: the after shots are retaken until both games show the change.
both_changed() {
  hold 1
  shot_until "$2" changed_at_least world "$3" "$1" "$2" ||
    fail "$5 does not show in the host's view ($(field "$last_change" 1) of it changed)"
  echo "$5: $(field "$last_change" 1) of the host's view changed"
  shot_until --client "client_$2" changed_at_least client_world "$4" "client_$1" "client_$2" ||
    fail "$5 does not show in the joined game's view ($(field "$last_change" 1) of it changed)"
  echo "$5: $(field "$last_change" 1) of the joined game's view changed"
  hold "$6"
}

# <shot taken with the handbook in hand> <what>: the item in hand shows its preview by the
# cross-hair. A click before the game has tested the preview's place builds nothing, so the
# player waits for the preview, and so does the run.
aim_box=(590 310 690 410)
preview_shown() {
  shot_until "preview_$1" changed_at_least aim_box 0.005 "$1" "preview_$1" ||
    fail "no preview of $2 by the cross-hair ($(field "$last_change" 1) of the box changed)"
}

# A creation on the ground stands still: a car is built on the lift. 60 mouse steps down the look
# ray meets the ground a little ahead, where the lift goes.
look 0 60
world_shot ground 9
preview_shown ground "the lift"
press 1
both_changed ground lift 0.02 0.01 "the lift" 4

# 25 steps back up the look ray meets the lift's top. Pressed there, the drag turns the view to
# the right, a little up as it goes, since the drag plane stands across the view and a ray turned
# aside meets it lower: the row runs along the top's far edge and out beyond the lift.
look 0 -25
world_shot lift_top 4
preview_shown lift_top "the block on the lift"
xdotool mousedown 1; sleep 0.5
look 15 -2; look 15 -2; look 15 -2; look 15 -2
xdotool mouseup 1; sleep 2
both_changed lift_top row 0.01 0.005 "the row on the lift" 7

# The drag ends on the face of the row's last cell towards the host, beyond the lift: the bearing
# goes there, and the wheel on it turns clear of the platform.
preview_shown row "the bearing"
press 1
both_changed row bearing 0.003 0.0005 "the bearing" 8

# The wheel goes onto the bearing's free face, turned once by Q so that it turns about the
# bearing's axis. The bearing stands where the drag ended, and where that is in the view depends
# on the frames the drag took: no fixed turn finds it (one that missed put the wheel flat on the
# ground behind it). The view turns until the cross-hair lies on the middle of the bearing's
# orange ring, in shots taken with the handbook in hand; a mouse step turns the view by about
# 4.5 pixels at the screen's middle.
bearing_hue=22
# <shot>: "<pixels> <x> <y>" of the bearing's orange pixels near the cross-hair in a new shot.
ring_in() {
  shot "$1"
  python3 "$measure" hue "$work/$1.xwd" "$bearing_hue" 440 200 840 520
}
aim_at_bearing() {
  local found="" before="" step settle dx dy
  hold 1
  for step in $(seq 1 10); do
    # A slow frame takes a turn late: the ring is measured once two shots agree on it.
    found="$(ring_in "bearing_seen_$step")"
    for settle in $(seq 1 20); do
      before="$found"
      sleep 0.5
      found="$(ring_in "bearing_seen_$step")"
      [ "$(field "$found" 1)" -gt 50 ] || fail "no bearing near the cross-hair (orange pixels, centre: $found)"
      python3 -c "import sys; a, b = sys.argv[1].split(), sys.argv[2].split()
sys.exit(abs(float(a[1]) - float(b[1])) > 1 or abs(float(a[2]) - float(b[2])) > 1)" "$before" "$found" && break
    done
    read -r dx dy < <(python3 -c "import sys; x, y = float(sys.argv[1]) - 640, float(sys.argv[2]) - 360
print(round(x / 4.5) if abs(x) > 3 else 0, round(y / 4.5) if abs(y) > 3 else 0)" "$(field "$found" 2)" "$(field "$found" 3)")
    if [ "$dx" = 0 ] && [ "$dy" = 0 ]; then
      echo "the cross-hair lies on the bearing (orange pixels, centre: $found)"
      return 0
    fi
    look "$dx" "$dy"
  done
  fail "the view did not come to rest on the bearing (orange pixels, centre: $found)"
}
aim_at_bearing
world_shot bearing_aimed 8
key q
preview_shown bearing_aimed "the wheel"
press 1
both_changed bearing_aimed wheel 0.05 0.01 "the wheel on the bearing" 8

expect_games_running
echo "PASS: a new Flat world hosted from the menu, five items from the inventory onto the quickbar, the lift, a row of blocks on it, a bearing on its face and a wheel on the bearing, seen by the joined game"
