#!/usr/bin/env bash
# Building in the real game program. Under Xvfb the game hosts a save with a magenta tower ahead of
# the spawn point (written by the tests program), a second game joins it on a display of its own,
# and xdotool drives the host, which stands a little to the left of the spawn point and looks down
# at the ground ahead:
#  - key 3 selects the plank block of the default hotbar: its ghost shows in the block's colour;
#  - a click with the create button builds the block where the ghost was;
#  - a drag with the create button up the block's front face builds a box of blocks on it;
#  - a drag with the attack button up the box's face removes that face rectangle, which is the
#    whole box, and leaves the block behind it; a click on the block removes it;
#  - both windows show the plank colour once a block is built, and none once they are removed.
# The create and attack buttons are those of the default key bindings: left and right.
# Usage: build_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb, xdotool
# or xwd is missing, unless CI is set: there a missing tool fails the run. VORLIX_SHOTS=<folder>
# keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
mask_quickbar

# ---- The save, the two players and their settings --------------------------------------------
write_save VORLIX_LANDMARK_SAVE_PATH 'DISABLED_LandmarkSave.Writes'
pick_port 26100 26199
# A fast mouse turns a quarter in 250 pixels.
settle_user host '"MouseSpeed": 2.0'
settle_user client '"MouseSpeed": 2.0'

start_host 4201 "$work/world.db"
find_host_window
xdotool mousemove --window "$window" 640 360

# The host steps to the left of the spawn point, where the joining player appears. How far a held
# key walks depends on the game's ticks, which a busy machine runs slower than the clock, and a
# slow frame shows where the host was a moment ago: the magenta tower ahead, centred in the view at
# the spawn point, says where it stands once the view holds still. A is held a moment, then A or D
# are tapped until the tower stands 37 to 53 pixels right of the centre, as a quiet machine's half
# second of A left it.
shot_settled spawn || fail "the host's view did not settle"
tower_x() { field "$(python3 "$measure" magenta "$work/$1.xwd")" 2; }
xdotool keydown a; sleep 0.3; xdotool keyup a
for _ in $(seq 1 30); do
  shot_settled stepped 0.002 || true
  x="$(tower_x stepped)"
  if above 677 "$x"; then key=a; elif above "$x" 693; then key=d; else break; fi
  xdotool keydown "$key"; sleep 0.05; xdotool keyup "$key"
done
echo "the tower's centre after the step: $(tower_x stepped)"
above "$(tower_x stepped)" 676 && above 694 "$(tower_x stepped)" || fail "the host did not step to its place aside"

start_second_display
join_game 4202

# "<pixels> <centre x> <centre y> <top> <bottom> <left> <right>" of the plank colour in a shot,
# left of the block the host holds in its hand at the bottom right.
plank() { python3 "$measure" colour "$work/$1.xwd" c49a5c 0 0 1100 720; }
few=200  # plank pixels below this are noise: nothing built is in sight
# The ghost hides what it stands in front of: the shots that count the plank colour are taken with
# slot 1's tool in hand, which draws nothing, and key 3 takes the block again.
# A busy machine draws a frame a second or less, and the joined game hears of a build later
# still: the shots are taken again until they show what is checked (a check of the shot's plank
# measure), or the deadline has passed; then key 3 takes the block again and its ghost is awaited.
# Key 1 logs the equip of slot 1's tool and key 3 the unequip that takes the block again; a shot
# of the host counts only once no blocked ghost is left at the centre, where it would hide the block.
unheld_shots() {  # host shot, joined shot, host check, joined check
  # The click or drag before is given frames of a busy machine before the block is put away.
  sleep 2
  take_tool 1 || fail "key 1 did not take slot 1's tool"
  shot_until "$1" host_holds "$1" "$3" || true
  shot_until --client "$2" plank_holds "$2" "$4" || true
  local before
  before="$(count "state=unequip")"
  xdotool key 3
  wait_count "state=unequip" $((before + 1)) || fail "key 3 did not take the block again"
  # The ghost may stand where nothing changes much: it is given 20 s to show.
  shot_deadline=20 shot_until "$1_held" changed_more "$1" "$1_held" 0.002 320 120 960 600 || true
}
# <shot> <check>: the check holds for the shot's plank measure.
plank_holds() { "$2" "$(plank "$1")"; }
# "<pixels> <centre x> <centre y>" of the blocked colour at the centre of a shot.
blocked() { python3 "$measure" hue "$work/$1.xwd" 10 540 240 740 480; }
unblocked() { above 300 "$(field "$(blocked "$1")" 1)"; }
host_holds() { unblocked "$1" && plank_holds "$@"; }
more_than() { above "$(field "$1" 1)" "$2"; }
fewer_than() { above "$2" "$(field "$1" 1)"; }
# A new body takes a moment to be met by the host's look ray; until then the ghost stays in the
# block's own cell, drawn in the blocked colour (an orange red). Waits until none of it is left at the centre.
wait_for_aim() {  # what is aimed at
  shot_settled aim || true
  shot_until aim unblocked aim || fail "the host's look ray does not meet $1: the ghost stays blocked ($(blocked aim))"
}

# ---- Looking down at the ground ahead, nothing in the plank colour ------------------------------
xdotool mousemove_relative -- 0 53
shot_settled bare || fail "the host's view did not settle"
shot_settled --client client_bare || fail "the joined game's view did not settle"
host_bare="$(plank bare)" client_bare="$(plank client_bare)"
echo "plank before building: host $host_bare, joined $client_bare"
above "$few" "$(field "$host_bare" 1)" && above "$few" "$(field "$client_bare" 1)" ||
  fail "the plank colour is in sight before anything is built"

# ---- Key 3 selects the block: its ghost shows at the centre --------------------------------------
xdotool key 3
shot_until ghost changed_more bare ghost 0.002 320 120 960 600 || true
shot_settled ghost || true
ghost="$(python3 "$measure" changes "$work/bare.xwd" "$work/ghost.xwd" 320 120 960 600)"
echo "ghost (changed fraction, left top right bottom): $ghost"
above "$(field "$ghost" 1)" 0.002 || fail "key 3 showed no ghost"

# ---- A click with the create button builds it where the ghost was --------------------------------
xdotool click 1
one_built() { more_than "$1" 400; }
unheld_shots built client_built one_built one_built
host_one="$(plank built)" client_one="$(plank client_built)"
echo "one block: host $host_one, joined $client_one"
above "$(field "$host_one" 1)" 400 || fail "the click built no plank block in the host's view"
for axis in "2 2 4" "3 3 5"; do  # centre x inside left..right, centre y inside top..bottom
  set -- $axis
  above "$(field "$host_one" "$1")" "$(field "$ghost" "$2")" && above "$(field "$ghost" "$3")" "$(field "$host_one" "$1")" ||
    fail "the block was not built where the ghost was: block $host_one, ghost $ghost"
done
# The joined game stands at the spawn point, the host a step to its left: the block is ahead and to
# the left, below the horizon.
above "$(field "$client_one" 1)" 400 || fail "the joined game does not show the block in its colour"
above 640 "$(field "$client_one" 2)" && above "$(field "$client_one" 3)" 360 ||
  fail "the joined game shows the block elsewhere: $client_one"

# The click built the block in the cell where the look ray met the ground, which may be beside the
# cell's side: the block then stands with an edge under the cross-hair, and the rays to its front
# face, and to the box's still nearer, pass beside them. The view turns sideways (aim_counts mouse
# counts a pixel) until the cross-hair stands over the block's middle; up and down stay as they are.
turn="$(calc "round(($(field "$host_one" 2) - 640) * $aim_counts)")"
echo "turned $turn steps onto the block's middle"
if [ "$turn" != 0 ]; then
  xdotool mousemove_relative -- "$turn" 0
  shot_settled turned || true
fi

# ---- A drag with the create button builds a box: a column of three on the block's front face -----
# The host looks along +y (give or take the turn onto the block's middle) and from here only turns
# up and down, so every look ray lies in one upright plane through its eyes, which sit 1.295 units
# over the terrain height 0 (the capsule rests with its centre 0.7 over the ground's surface at
# 0.02, the eye 0.575 over it); the ground's triangles,
# which the look ray meets, lie at -0.02. A mouse step is 0.36 degrees. Looking 53 steps down the
# ray met the ground 3.80 units ahead, in the middle of the block's cell: the block's front face
# lies 3.67 to 3.92 ahead.
#  - 50 steps down the ray meets that face 0.10 over the ground: the press builds on it;
#  - 30 steps down it meets the face's plane 0.60 up, in the third cell: a column of three.
look() { xdotool mousemove_relative -- 0 "$1"; sleep 0.8; }
look -3
wait_for_aim "the block"
# The press is given a frame or two before the look moves on, the move before the release.
xdotool mousedown 1; sleep 1.5
xdotool mousemove_relative -- 0 -20; sleep 1.5
xdotool mouseup 1
host_boxed() { more_than "$1" "$(calc "$(field "$host_one" 1) * 1.5")"; }
client_boxed() { more_than "$1" "$(calc "$(field "$client_one" 1) * 1.8")"; }
unheld_shots box client_box host_boxed client_boxed
host_box="$(plank box)" client_box="$(plank client_box)"
echo "block and box: host $host_box, joined $client_box"
above "$(field "$host_box" 1)" "$(calc "$(field "$host_one" 1) * 1.5")" ||
  fail "the drag built no box in the host's view: $host_one, then $host_box"
above "$(field "$client_box" 1)" "$(calc "$(field "$client_one" 1) * 1.8")" ||
  fail "the joined game does not show the box: $client_one, then $client_box"
above "$(( $(field "$client_one" 4) - 20 ))" "$(field "$client_box" 4)" ||
  fail "the joined game does not show the box standing over the block: $client_one, then $client_box"

# ---- The attack button removes the box by a face rectangle, then the block by a click -----------
# The column's front face lies a cell nearer, 3.42 to 3.67 ahead: 53 steps down the ray meets it
# 0.11 up, on the bottom cell, and 31 steps down 0.62 up, on the top cell. The
# press picks the face, the release the far corner of the rectangle; the block behind the column
# is another row and stays.
look 23
wait_for_aim "the box"
xdotool mousedown 3; sleep 1.5
xdotool mousemove_relative -- 0 -22; sleep 1.5
xdotool mouseup 3
sleep 1.5
look 22  # back to the view the single block was measured in
host_unboxed() { fewer_than "$1" "$(calc "$(field "$host_one" 1) * 1.3")"; }
client_unboxed() { fewer_than "$1" "$(calc "$(field "$client_one" 1) * 1.3")"; }
unheld_shots box_removed client_box_removed host_unboxed client_unboxed
host_left="$(plank box_removed)" client_left="$(plank client_box_removed)"
echo "the box removed: host $host_left, joined $client_left"
above "$(calc "$(field "$host_one" 1) * 1.3")" "$(field "$host_left" 1)" || fail "the box is still in the host's view: $host_left"
above "$(field "$host_left" 1)" "$(calc "$(field "$host_one" 1) * 0.7")" ||
  fail "the host lost the single block with the box: $host_left"
above "$(calc "$(field "$client_one" 1) * 1.3")" "$(field "$client_left" 1)" ||
  fail "the joined game still shows the box: $client_left"
above "$(field "$client_left" 1)" "$(calc "$(field "$client_one" 1) * 0.7")" ||
  fail "the joined game lost the single block with the box: $client_left"
# 47 steps down the ray meets the block's front face half way up.
look -3
wait_for_aim "the block left over"
xdotool click 3
none_left() { fewer_than "$1" "$few"; }
unheld_shots removed client_removed none_left none_left
host_none="$(plank removed)" client_none="$(plank client_removed)"
echo "all removed: host $host_none, joined $client_none"
above "$few" "$(field "$host_none" 1)" || fail "the block is still in the host's view: $host_none"
above "$few" "$(field "$client_none" 1)" || fail "the joined game still shows the block: $client_none"

expect_games_running
echo "PASS: key 3 showed the ghost, a click built the block there, a drag built a box on it, the attack button removed the box by a face rectangle and then the block, and the joined game showed the same"
