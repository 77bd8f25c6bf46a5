#!/usr/bin/env bash
# A four-wheeled car built, wired and driven in the real game program, the way a new player does
# it. Under Xvfb the game starts into its main menu and hosts a new Flat creative world (no save
# is prepared), a second game joins it on a display of its own, and xdotool alone drives the host:
#  - the inventory's search finds a block, the driver's seat, the electric engine, the bearing and
#    the wheel, each dragged onto the quickbar (keys 4 to 8);
#  - the lift is placed ahead and one drag across its top builds a row of 16 blocks, the look
#    rising as it turns (a ray turned aside meets the drag's plane lower); the joined player,
#    having seen them, walks back out of the way of the car;
#  - square to the row before its 12th cell: a block on its 7th cell's top with a bearing on its
#    face and a wheel on the bearing; an upright bearing on the last cell, a block on the bearing
#    (the knuckle), a block on that one's face towards the host, a bearing on its end and a wheel;
#    the driver's seat on cells 11-13; the electric engine on cells 1-3;
#  - the connect tool wires the seat to the upright bearing and the engine to the rear bearing;
#  - round the lift, step by step, to the row's far side: the rear block's far face takes a bearing
#    and a wheel, the knuckle's far face a block, a bearing and a wheel; the seat is wired to the
#    engine and the engine to the far rear bearing, which the connect tool's right button turns
#    the other way;
#  - the lift placed again behind the host sets the car down on its wheels, E at the seat sits the
#    host down, and W drives the car: the joined game sees it move several metres; A and D with W
#    turn it one way and the other in the seated host's view.
# Each aim is taken from the picture: the row's cells by the frames between them, parts by their
# colours; the view turns by angle (0.36 degrees a mouse count, 690 pixels of focal length) and
# then until the spot lies under the cross-hair. Clicks and key strokes are quick ones.
# Usage: four_wheels_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
mask_quickbar

# ---- Measures and aims ------------------------------------------------------------------------------
car_measure="$(dirname "$(realpath "${BASH_SOURCE[0]}")")/car_measure.py"
# The world's part of the host's picture, above the quickbar and left of the hand; the joined game
# stands beside the host and looks ahead: what the host builds lies low in its picture.
world=(100 40 1000 590)
client_world=(0 380 1280 720)
# "<rows> <top> <bottom> <left> <right> <cell width> <frames...>" of the row in a new shot, taken
# once the picture holds still: a loaded machine draws a second or more after a turn or a step, and
# a shot taken before that measures the view as it was.
row_seen() { shot_settled "$1" 0.002 >&2 || true; python3 "$car_measure" row "$work/$1.xwd" 0 40 1280 590; }
# For aim_at_spot: the top of the row's cell nearest the cross-hair.
cell_near() { python3 "$car_measure" near "$work/$1.xwd" 150 590; }
# <x> <y>: the mouse counts that turn the view onto that pixel, across and down.
pixel_counts() {
  python3 -c "import math
f = 690
print(round(math.degrees(math.atan(($1 - 640) / f)) / 0.36), round(math.degrees(math.atan(($2 - 360) / f)) / 0.36))"
}
# <x> <y>: the view turns by angle so that that pixel comes under the cross-hair.
turn_to_pixel() { local counts; counts="$(pixel_counts "$1" "$2")"; turn_view "$(field "$counts" 1)" "$(field "$counts" 2)"; }
# <x> <y>: the view turns from where it is onto the pixel that lay there in the view the counts
# were last set to nought in.
turn_to_placed() {
  local counts
  counts="$(pixel_counts "$1" "$2")"
  turn_view $(($(field "$counts" 1) - view_x)) $(($(field "$counts" 2) - view_y))
}
# [--client] <key> <seconds>: a step of the host's, or of the joined player's.
tap() {
  local display="$DISPLAY"
  [ "$1" = --client ] && { display="$client_display"; shift; }
  DISPLAY="$display" xdotool keydown "$1"; sleep "$2"; DISPLAY="$display" xdotool keyup "$1"; sleep 0.6
}
# <what> <shot taken with the handbook> <key>: the item's preview shows by the cross-hair; the
# click builds it and the host's view changes there.
build_here() {
  world_shot "$2" "$3"
  preview_shown "$2" "$1"
  press 1
  hold 1
  shot_until "$2_built" changed_at_least aim_box 0.02 "$2" "$2_built" || fail "$1 was not built"
  echo "built $1"
}
# Orange of a bearing's ring in a box about the cross-hair (the joined player's shirt and other
# rings of the same hue stay out of it).
ring() { hue "$1" 23 500 220 780 500; }
# A bearing's marker, drawn over its ring, is a disc some 40 pixels across, in a bright orange (the
# joined player's shirt is a dull one) while no part drives the bearing; a part's connection point
# is one in its part's colour. The look is on one once the middle of the patch nearest the
# cross-hair lies within 12 pixels of it (20 for a point, which the connect tool takes anywhere on
# its disc): the marker grows when the line's end is on it, the cross-hair's ring cuts it in two,
# and a tighter aim would swing across it. <what> [<finder>, the orange marker's by default, and
# <pixels>].
marker_near() { python3 "$car_measure" nearest_colour "$work/$1.xwd" ff7f00; }
aim_at_marker() {
  local got finder="${2:-marker_near}" within="${3:-12}"
  for _ in $(seq 1 8); do
    shot_settled marker_aim 0.002 || true
    got="$("$finder" marker_aim)"
    above "$(field "$got" 1)" 20 || { echo "no $1 in view: $got"; return 1; }
    echo "looking for the $1: $got"
    python3 -c "import sys; sys.exit(0 if abs($(field "$got" 2) - 640) <= $within and abs($(field "$got" 3) - 360) <= $within else 1)" && return 0
    turn_view "$(calc "int(round(($(field "$got" 2) - 640) * 0.23))")" "$(calc "int(round(($(field "$got" 3) - 360) * 0.23))")"
  done
  echo "the cross-hair did not settle on the $1: $got"; return 1
}
# The cell under the cross-hair, counted from the row's right end, or its left one while the
# right end lies beyond the picture.
cell_at_middle() {
  local m
  m="$(row_seen "$1")"
  echo "the row: $m" >&2
  if [ "$(field "$m" 5)" -lt 1270 ]; then
    calc "round(16 - ($(field "$m" 5) - 640) / $(field "$m" 6), 2)"
  else
    calc "round((640 - $(field "$m" 4)) / $(field "$m" 6), 2)"
  fi
}
# <shot>: the row measured into m, after the view is turned up or down to bring its top near the
# middle of the picture if it lay far from it.
level_to_row() {
  m="$(row_seen "$1")"
  if above "$(field "$m" 1)" 0 && ! python3 -c "import sys; sys.exit(0 if 250 <= $(field "$m" 2) <= 420 else 1)"; then
    turn_view 0 "$(calc "int(round(($(field "$m" 2) - 330) * 0.23))")"
    m="$(row_seen "$1")"
  fi
}
# <shot>: a hint ("Press [E] to use", "Press [Left mouse button] to place the lift on the ground"),
# white under the cross-hair, shows.
hint_shown() { shot "$1"; above "$(python3 "$measure" white "$work/$1.xwd" 590 414 690 430)" 0.03; }
# Turns the view until the row's lit top runs level across the picture: square to the row, by
# the slope of its top that car_measure level takes past the parts standing on it.
square_up() {
  local s t before= columns="200 280 360 440 520 600 680 760 840 920 1000 1080"
  for _ in $(seq 1 8); do
    shot_settled level 0.002 || true
    t="$(python3 "$car_measure" level "$work/level.xwd" $columns)"
    s="$(field "$t" 1)" t="$(echo "$t" | cut -d' ' -f2-)"
    echo "square to the row? its top $t, slope $s"
    [ "$s" = nan ] && return 1
    python3 -c "import sys; sys.exit(0 if abs($s) < 0.003 else 1)" && return 0
    # A slope that changed sign with a turn of a count or two lies between them: square enough.
    [ -n "$before" ] && python3 -c "import sys; sys.exit(0 if $before * $s < 0 and abs($s) < 0.01 else 1)" && return 0
    before=$s
    turn_view "$(python3 -c "c = round($s / 0.0025); print(max(-15, min(15, c if c else (1 if $s > 0 else -1))))")" 0
  done
  return 1
}
# Back to the view square to the row, and from it onto a cell's top: <cell>.
square() { turn_view $((-view_x)) $((-view_y)); }
aim_at_cell() {
  local seen at
  square
  turn_to_pixel "$(calc "int($row_right - (15.5 - $1) * $cell)")" $((row_top + 9))
  aim_at_spot "top of cell $1" cell_near || fail "the top of cell $1 is not in view"
  # The turn by angle may end a cell off: counted again from the row's right end, where it is in
  # view (the last cell is the 15th, the first the 0th, as counted here), the cross-hair must lie
  # on the cell, or it steps over one.
  seen="$(row_seen cell_check)"
  above "$(field "$seen" 1)" 0 && [ "$(field "$seen" 5)" -lt 1270 ] || return 0
  at="$(calc "16 - ($(field "$seen" 5) - 640) / $(field "$seen" 6)")"
  echo "the cross-hair on cell $at of the row"
  # A count more than a cell off is a wrong measure (the rear wheel's hub in the row's band), not
  # a wrong aim.
  above "$at" "$(($1 - 1))" && above "$(($1 + 2))" "$at" || return 0
  if above "$at" "$(($1 + 1))" || above "$1" "$at"; then
    turn_view "$(calc "int(round(($1 + 0.5 - $at) * $(field "$seen" 6) * 0.23))")" 0
    aim_at_spot "top of cell $1" cell_near || fail "the top of cell $1 is not in view"
  fi
}
# With the connect tool (key 0) in hand the seat and the engine show their connection points in
# their parts' colours (the seat's green, hue 150; the engine's blue, 1c90ff) and each bearing a
# marker in its orange, drawn in the middle of the bearing's own cell. A drag from a point to
# another part's asks for the connection: the press is held on the source while the view turns
# until the target lies under the cross-hair. A bearing is taken at its foot, half a cell from
# its marker along its axis: an upright one where a block is built on it.
seat_point() { hue "$1" 150 0 40 1280 590; }
# <what> <finder of the source point>: the press on it takes it.
drag_from() {
  connected="$(count "state=use_connect")" selected="$(count "state=use_idle")" idled="$(count "state=idle")"
  aim_at_marker "$1" "$2" 20 || fail "the $1's connection point is not in view"
  xdotool mousedown 1
  wait_count "state=use_idle" $((selected + 1)) || { xdotool mouseup 1; fail "the connect tool did not take the $1"; }
}
# <what the source is> <what the target is>: the release wires them.
drop_on() {
  xdotool mouseup 1
  wait_count "state=use_connect" $((connected + 1)) || fail "the connect tool did not wire the $1 to the $2"
  echo "wired the $1 to the $2"
}
# The release on a target the look passed beside wires nothing ("state=idle"): 0 when it wired
# the parts, 1 when it did not. <what the source is> <what the target is>
released_on() {
  local start=$SECONDS
  xdotool mouseup 1
  while [ $((SECONDS - start)) -lt "$log_deadline" ]; do
    [ "$(count "state=use_connect")" -gt "$connected" ] && { echo "wired the $1 to the $2"; return 0; }
    [ "$(count "state=idle")" -gt "$idled" ] && { echo "the release on the $2 wired nothing"; return 1; }
    sleep 0.5
  done
  return 1
}
# A bearing is taken at its foot, half a cell from its marker along its axis: seen aslant, a look
# on the marker may pass beside it. The drag starts again from the same view, the look on the
# marker nudged a little each time. <source> <its finder> <target> <command that turns the view
# from the source towards the target> [<target's finder> <pixels>]
wire() {
  local nudge from_x=$view_x from_y=$view_y
  for nudge in "0 0" "-3 0" "3 0" "0 3" "0 -3"; do
    turn_view $((from_x - view_x)) $((from_y - view_y))
    drag_from "$1" "$2"
    eval "$4"
    aim_at_marker "$3" "${@:5}" || { xdotool mouseup 1; fail "the $3 is not in view"; }
    turn_view $nudge
    released_on "$1" "$3" && return 0
  done
  fail "the connect tool did not wire the $1 to the $3"
}
# For aim_at_spot: the lit face of a block on the row near the cross-hair.
block_face() { python3 "$car_measure" face_near "$work/$1.xwd"; }
# The lift's preview, orange (hue 38), fills the middle of the view where the lift can go.
lift_ahead() { above "$(field "$(hue "$1" 38 500 200 800 520)" 1)" 8000; }
# The row seen from its far side, where only its top is lit: its cells are measured by the frames
# on its unlit face.
far_row_seen() { shot_settled "$1" 0.002 >&2 || true; python3 "$car_measure" far "$work/$1.xwd" 0 40 1280 590; }
# <shot> <the row's measure>: "<knuckle's left> <right> <rear block's left> <right>", -1 for one
# not in view.
far_blocks() { python3 "$car_measure" far_blocks "$work/$1.xwd" "$(field "$2" 2)" "$(field "$2" 6)"; }
# The seat's point and the engine's among others of their colours (the upright bearing's marker in
# the seat's green, the near rear bearing's in the engine's blue once they are wired).
seat_point_near() { python3 "$car_measure" nearest "$work/$1.xwd" 150; }
engine_point_near() { python3 "$car_measure" nearest_colour "$work/$1.xwd" 1c90ff; }
# The look on the engine's point: the cross-hair's ring, drawn over it, leaves only a thin ring of
# its blue round it; then the blue about the cross-hair is the point.
engine_point_right() {
  local p
  p="$(python3 "$car_measure" nearest_colour_from "$work/$1.xwd" 1c90ff 520)"
  above "$(field "$p" 1)" 20 || p="$(colour "$1" 1c90ff 600 320 680 400 | cut -d' ' -f1-3)"
  echo "$p"
}

# ---- A new Flat world hosted from the main menu, the car's parts on the quickbar ------------------
host_flat_world_with_guest FourWheels 4641 4642 26900 26999
car_parts_to_quickbar 4641 electric

# ---- The lift and a row of 16 blocks on it -------------------------------------------------------
# Eleven looks of the drag build 16 blocks, the look rising less on every third.
lift_and_row 1 2 2 1 2 2 1 2 2 1 2 2

# ---- The joined player out of the car's way --------------------------------------------------------
# The joined player appeared at the spawn point, a step right of the host and a little behind the
# row's near side: where the car later comes down behind the host (some two to four metres from
# the row). The lift seats what it carries at the lowest level where its whole box meets nothing,
# so a car set down there would stand on a column above the joined player's head. The joined
# player walks back, looking on at the row, until the row's cells in its view are at most 20
# pixels wide (about 9 m off; 51 pixels at the spawn point), in steps measured one by one: the
# measure says when, not how far a held key walks at the frame rate of the moment (a step walks
# well under half a metre on a busy machine, metres on a quiet one). It watches the rest from there.
client_row() { python3 "$car_measure" row "$work/$1.xwd" 0 40 1280 590; }
# <shot>: the row is in the joined game's view, its cells at most 20 pixels wide.
client_far() { client_cells="$(field "$(client_row "$1")" 6)"; above "$client_cells" 0 && above 20.5 "$client_cells"; }
client_cells=0 stepped_back=0
for _ in $(seq 1 40); do
  client_shot client_back
  client_far client_back && { stepped_back=1; break; }
  if above "$client_cells" 30; then tap --client s 1; else tap --client s 0.4; fi
done
[ "$stepped_back" = 1 ] || fail "the joined player did not walk back from the row: its cells are $client_cells pixels in its view"
echo "the joined player stands back from the row: its cells are $client_cells pixels in its view"
# Back to where the drag began, and square to the row by its level top.
look -165 19
square_up || fail "the row's top does not run level across the view"

# ---- Before the row's 12th cell -----------------------------------------------------------------
# A step's length depends on the frames the game draws while the key is down: the steps go on
# until the measure says.
for _ in $(seq 1 40); do
  at="$(cell_at_middle strafe)"
  above "$at" 10.8 && break
  # Shorter steps near the cell: on a loaded machine a step lasts as long as the frames drawn
  # before the game sees the key go up.
  if above "$at" 9.8; then tap d 0.06; else tap d 0.15; fi
done
above "$at" 10.8 || fail "the host did not come before the row's 12th cell (at $at)"
# A step too many brings the host so close that the rear block is seen from the side, and the
# look that built it passes beside its face.
# A loaded machine's steps may pass over the window, one way and back: each turn back widens it by
# two pixels either side.
# Far from the window, on two busy processors a short step moves the view a pixel or less: the
# steps are longer until the cells are within a dozen pixels of it.
near_enough=0 nearest=84 furthest=93 last_step=
for _ in $(seq 1 40); do
  m="$(row_seen closer)"
  echo "the row: $m"
  if above "$(field "$m" 6)" "$furthest"; then step=s
  elif above "$nearest" "$(field "$m" 6)"; then step=w
  else near_enough=1; break
  fi
  [ -n "$last_step" ] && [ "$step" != "$last_step" ] && nearest=$((nearest - 2)) furthest=$((furthest + 2))
  last_step=$step
  if above "$(calc "$nearest - 12")" "$(field "$m" 6)" || above "$(field "$m" 6)" "$(calc "$furthest + 12")"; then
    tap "$step" 0.15
  else
    tap "$step" 0.06
  fi
done
[ "$near_enough" = 1 ] || fail "the host did not come close to the row: its cells are $(field "$m" 6) pixels"
# Close by, a view a little off square shows the row's top sloping: squared again, and measured.
square_up || fail "the row's top does not run level across the view before its 12th cell"
m="$(row_seen closer)"
row_right=$(field "$m" 5) cell=$(field "$m" 6) row_top=$(field "$m" 2)
echo "square to the row: right end $row_right, cells $cell pixels, top $row_top"
view_x=0 view_y=0

# ---- The rear axle's near side ---------------------------------------------------------------------
aim_at_cell 6
build_here "the rear block" rear_block 4
# The bearing goes on the middle of the block's face towards the host, found square to the row:
# the lit face above the row's own top nearest the middle (a look near its lower edge met nothing
# that takes a bearing).
square
m="$(row_seen rear_block_square)"
face="$(python3 "$car_measure" block_near "$work/rear_block_square.xwd" $(echo "$m" | cut -d' ' -f2-6))"
echo "the rear block's face: $face"
above "$(field "$face" 1)" 0 || fail "the rear block's face is not in view: $face"
turn_to_placed "$(calc "($(field "$face" 1) + $(field "$face" 2)) // 2")" "$(calc "($(field "$face" 4) + $(field "$face" 5)) // 2")"
# A turn by angle so far aside ends a little off: the face is sought again where the view came.
aim_at_spot "rear block's face" block_face || fail "the rear block's face is not in view"
build_here "the rear bearing" rear_bearing 7
aim_at_spot "rear bearing" ring || fail "the rear bearing is not in view"
# The wheel's first rotation lays it flat across the bearing's face; Q stands it along the axle.
world_shot rear_wheel 8
key q
build_here "the rear wheel" rear_wheel 8

# ---- The driver's seat on cells 11-13, clear of the rear wheel -------------------------------------------
aim_at_cell 11
build_here "the driver's seat" seat 5

# ---- The front: the upright bearing, the knuckle, its near arm, bearing and wheel -------------------
aim_at_cell 15
build_here "the upright bearing" upright 7
# The bearing takes a build at its free face only, a slab just above the row's top, met by looks
# a count or two wide: the look goes from two counts above the cell's top down a count at a time
# until a block's preview shows there.
found=0
turn_view 0 -3
for _ in $(seq 1 10); do
  turn_view 0 1
  hold 1; shot_settled knuckle_aim 0.002 || true
  hold 4; sleep 1.5; shot knuckle_preview
  # The block's preview stands in the bearing's own cell, round its ring: most of the box changes,
  # up to its top. A look that passed the bearing's face met the row's face below it, and there
  # the preview reaches from the cross-hair down.
  seen="$(changes knuckle_aim knuckle_preview "${aim_box[@]}")"
  above "$(field "$seen" 1)" 0.3 && above 330 "$(field "$seen" 3)" && { found=1; break; }
done
[ "$found" = 1 ] || fail "no preview of a block on the upright bearing"
press 1
hold 1
shot_until knuckle changed_at_least aim_box 0.02 knuckle_aim knuckle || fail "the knuckle was not built"
knuckle_view_x=$view_x knuckle_view_y=$view_y
# The seat steers the upright bearing: the line from the seat's point is dropped where the knuckle
# was built, on the bearing's foot.
hold 0
shot_until points_shown hue_more points_shown 150 40 0 40 1280 590 || fail "the connect tool shows no connection point on the seat"
drag_from seat seat_point
turn_view $((knuckle_view_x - view_x)) $((knuckle_view_y - view_y))
drop_on seat "upright bearing"
hold 1
# The look now meets the row's face just below the knuckle: half a cell up it meets the knuckle's
# face towards the host, where its arm goes; the bearing goes on the arm's end.
turn_view 0 "-$(calc "max(4, round($cell * 0.4 * 0.23))")"
build_here "the knuckle's near arm" near_arm 4
# Seen from before the row's 12th cell the arm's end lies a little right of where the knuckle's
# face was met.
turn_view 12 0
build_here "the near front bearing" near_front 7
# A bearing takes a build at its foot, on the face it stands on, where the look that built it
# met that face; its ring and hub are drawn only. Aimed at the ring, the look passes the arm's
# end and the wheel would go on the ground beyond.
build_here "the near front wheel" near_front_wheel 8

# ---- The engine on cells 1-3 -----------------------------------------------------------------------
square
# Four sideways steps bring the host from before the 12th cell to before the row's start here; on a
# busy machine a step is shorter (it lasts as long as the frames drawn before the game sees the key
# go up): the steps go on until the row's left end lies between half a cell and two and a half
# cells left of the middle of the view, so that cell 1 is near the cross-hair.
for _ in 1 2 3 4; do tap a 0.15; done
for _ in $(seq 1 40); do
  m="$(row_seen engine_place)"
  left="$(field "$m" 4)"
  echo "stepping to the row's start: its left end at $left"
  if above 5 "$left"; then tap a 0.15
  elif above "$(calc "640 - 2.5 * $cell")" "$left"; then tap a 0.06
  elif above "$left" "$(calc "640 - 0.5 * $cell")"; then tap d 0.06
  else break
  fi
done
view_x=0 view_y=0
level_to_row engine_place
echo "before the row's start: $m"
# The steps were sideways: the cells are as wide as before them. The rear wheel may hide the row
# beyond its first cells, and the frames found then give a wrong width.
engine_cell="$(calc "$(field "$m" 6) if abs($(field "$m" 6) - $cell) < 0.2 * $cell else $cell")"
turn_to_pixel "$(calc "int($(field "$m" 4) + 1.5 * $engine_cell)")" $(($(field "$m" 2) + 9))
aim_at_spot "top of cell 1" cell_near || fail "the top of cell 1 is not in view"
build_here "the engine" engine 6

# The engine is wired to the rear bearing, whose marker is the orange right of the engine.
hold 0
shot_until points_shown_engine hue_more points_shown_engine 210 40 0 40 1280 590 || true
wire engine engine_point_near "rear bearing" "turn_view 100 0"
hold 1

# ---- The car turned round: the host before the row's far side -------------------------------------
# The lift placed on the ground left of the host, clear of the car, lets the car down; the lift tool
# takes the car up from the ground and sets it down on the lift again behind the host, standing as
# it stood: turned round, the host faces the row's far side, between its knuckle and its rear block,
# a little over two metres away, without a step. The lift's preview is orange (hue 38), its long
# hints ("... to put the creation on the lift", "... to place the lift on the ground" while it
# carries one) reach further left than its short one ("... to place the lift").
long_hint_shown() { shot "$1"; above "$(python3 "$measure" white "$work/$1.xwd" 470 410 512 436)" 0.03; }
hold 1
square
turn_view -250 40
hold 9
shot_until lift_left lift_ahead lift_left || fail "no preview of the lift on the ground left of the host"
press 1
turn_view 250 -40
# The car comes down on its near wheels and its far side and may still be tipping over when the
# picture is taken: the look is put on its engine, the largest part and of a colour of its own,
# and put on it again while the lift tool does not offer to take the car up.
take_car() {
  for _ in 1 2 3; do
    shot_settled car_down || true
    down="$(colour car_down 1c90ff 0 40 1280 590 | cut -d' ' -f1-3)"
    echo "the car's engine on the ground: $down"
    above "$(field "$down" 1)" 2000 || fail "the car is not in view once down from the lift: $down"
    turn_to_pixel "$(field "$down" 2)" "$(field "$down" 3)"
    shot_settled car_aimed || true
    long_hint_shown car_aimed && break
  done
  shot_until car_aimed long_hint_shown car_aimed || fail "the lift tool does not offer to take up the car"
  press 1
}
# Turned round from the car, the lift tool that carries it offers to place the lift on the ground
# (its long hint); one that carries nothing offers to place the lift (its short one). A machine
# slower than the clock draws the car still settling when it looks settled, and the look may pass
# off the car before the click: the car is then aimed at and taken again, as a player would.
behind_hint() { changed_at_least world 0.2 car_aimed "$1" && hint_shown "$1"; }
for take in 1 2 3; do
  take_car
  car_view_x=$view_x car_view_y=$view_y
  square
  turn_view 500 0
  turn_to_pixel 930 622
  shot_until car_carried behind_hint car_carried || fail "the lift tool shows no hint turned round from the car"
  long_hint_shown car_carried && break
  [ "$take" != 3 ] || fail "the lift tool does not carry the car"
  echo "the lift tool did not take up the car: it is aimed at again"
  turn_view $((car_view_x - view_x)) $((car_view_y - view_y))
done
press 1
hold 1
turn_view $((500 - view_x)) $((-view_y))
shot_settled car_behind 0.002 || true
# From the far side only the row's top is lit: the blocks on it (the knuckle on the left, the rear
# block on the right) are found by their unlit faces under their lit tops. The car comes down a
# cell nearer or further, left or right, as its parts stand on it: a block at the picture's edge
# is brought in by a turn that puts the middle between the two in the middle. Seen from too near,
# the row's top may be hidden between the blocks on it, or the blocks not both in view: a step back.
b="-1 -1 -1 -1"
for back in 0 1 2; do
  if [ "$back" != 0 ]; then
    echo "a step back from the row's far side"
    tap s 0.3
  fi
  square_up || { echo "the row's top does not run level across the view from its far side"; continue; }
  for _ in 1 2 3; do
    m="$(far_row_seen far_side)"
    above "$(field "$m" 1)" 0 || fail "the row is not in view from its far side"
    python3 -c "import sys; sys.exit(0 if 250 <= $(field "$m" 2) <= 420 else 1)" && break
    turn_view 0 "$(calc "int(round(($(field "$m" 2) - 330) * 0.23))")"
  done
  b="$(far_blocks far_side "$m")"
  echo "the row's far side: $m; the knuckle and the rear block: $b"
  if [ "$(field "$b" 1)" != -1 ] && [ "$(field "$b" 3)" != -1 ] && { above 10 "$(field "$b" 1)" || above "$(field "$b" 4)" 1270; }; then
    turn_to_pixel "$(calc "($(field "$b" 1) + $(field "$b" 4)) // 2")" 360
    m="$(far_row_seen far_side)"
    b="$(far_blocks far_side "$m")"
    echo "the row's far side, turned: $m; the knuckle and the rear block: $b"
  fi
  [ "$(field "$b" 1)" != -1 ] && [ "$(field "$b" 3)" != -1 ] && break
done
[ "$(field "$b" 1)" != -1 ] && [ "$(field "$b" 3)" != -1 ] || fail "the knuckle and the rear block are not both in view from the far side: $b"
knuckle_x="$(calc "($(field "$b" 1) + $(field "$b" 2)) // 2")" rear_x="$(calc "($(field "$b" 3) + $(field "$b" 4)) // 2")"
cell=$(field "$m" 6) face_y="$(calc "int($(field "$m" 2) - 0.35 * $(field "$m" 6))")"
# A block off the middle shows its side towards the middle too, unlit as its far face is: the far
# face is the cell's width at the outer end of what was found.
knuckle_x="$(calc "min($knuckle_x, $(field "$b" 1) + int(0.5 * $cell))")"
rear_x="$(calc "max($rear_x, $(field "$b" 4) - int(0.5 * $cell))")"
echo "before the far side: cells $cell pixels, the knuckle's face at $knuckle_x, the rear block's at $rear_x, $face_y high"
view_x=0 view_y=0

# ---- The far side's wheels ---------------------------------------------------------------------------
turn_to_pixel "$rear_x" "$face_y"
build_here "the far rear bearing" far_rear 7
aim_at_spot "far rear bearing" ring || fail "the far rear bearing is not in view"
build_here "the far rear wheel" far_rear_wheel 8
square
turn_to_pixel "$knuckle_x" "$face_y"
build_here "the knuckle's far arm" far_arm 4
# Seen from between the knuckle and the rear block the arm's end lies half a cell left of where the
# knuckle's face was met: 12 mouse counts at cells of 99 pixels. A fixed turn from a step further
# back would cross the arm's end onto its side, and the bearing would point along the row.
turn_view "-$(calc "max(4, round(12 * $cell / 99))")" 0
build_here "the far front bearing" far_front 7
build_here "the far front wheel" far_front_wheel 8

# ---- The seat's wire to the engine and the engine's to the far rear bearing -------------------------
# Seen from the far side the seat's point lies left of the middle, the upright bearing's marker in
# the seat's green further left; the engine, past the far rear wheel to the right, shows its point
# in its blue, as does the near rear bearing's marker, wired to it.
hold 0
square
shot_until points_shown_far hue_more points_shown_far 150 40 0 40 1280 590 || fail "the connect tool shows no connection point on the seat"
# From the seat's point the engine's lies some 45 degrees to the right, beyond the near rear
# bearing's marker, drawn in the engine's blue once wired to it: the engine's point is the blue
# patch furthest right once the view has turned, and then the one nearest the cross-hair among
# those not far left of it (the cross-hair's ring, drawn over the point, may hide it in a picture
# where the marker shows). A seat wired to that bearing instead leaves the engine without a
# driver's input, and an engine without one runs: the car drives off as soon as it is set down.
toward_engine() {
  local e
  turn_view 120 0
  shot_settled engine_sought 0.002 || true
  e="$(python3 "$car_measure" rightmost_colour "$work/engine_sought.xwd" 1c90ff)"
  echo "the engine's point, furthest right: $e"
  above "$(field "$e" 1)" 20 && turn_to_pixel "$(field "$e" 2)" "$(field "$e" 3)"
}
wire seat seat_point_near "engine's connection point" toward_engine engine_point_right 30
# The drag to the far rear bearing starts where the last one ended, on the engine's point, sought
# the same way: the nearest blue may be the near rear bearing's marker, which takes no press.
wire engine engine_point_right "far rear bearing" 'turn_to_placed "$rear_x" "$face_y"'
# The far wheel stands the other way round from the near one: the connect tool's right button on
# its bearing turns it the other way.
turned_round="$(count "state=rotate_in")"
press 3
wait_count "state=rotate_in" $((turned_round + 1)) || fail "the right button on the far rear bearing did not turn it the other way"
echo "the far rear bearing turns the other way"
hold 1
echo "all four wheels built and wired"

# ---- The car set down, the driver seated ------------------------------------------------------------
# Placed again on the ground behind the host, the lift sets the car down on its wheels. The lift's
# preview, orange (hue 38), fills the middle of the view there. The far wheels reach out to within
# a step of the host: a step back keeps them clear of it as the car comes down.
square
tap s 0.3
shot_settled --client client_on_lift || true
turn_view 500 40
hold 9
shot_until lift_aimed lift_ahead lift_aimed || fail "no preview of the lift on the ground behind the host"
press 1
shot_until --client client_down changed_at_least client_world 0.01 client_on_lift client_down ||
  fail "the car did not come down from the lift in the joined game's view ($(field "$last_change" 1) of it changed)"
echo "the car set down: $(field "$last_change" 1) of the joined game's view changed"
hold 1
# The seat is in view, ahead and a little lower than it was. With the connect tool in hand its
# point shows in its green, as does the upright bearing's marker wired to it: the use hint ("Press
# [E] to use", white under the cross-hair) shows when the look is on the seat's.
square
found=0
if shot_settled seat_sought && hint_shown seat_sought; then
  found=1
else
  hold 0
  shot_settled seat_points || true
  while read -r p; do
    [ -n "$p" ] || continue
    echo "a green point: $p"
    turn_to_placed "$(field "$p" 2)" "$(field "$p" 3)"
    hold 1
    shot_settled seat_sought || true
    hint_shown seat_sought && { found=1; break; }
  done <<<"$(python3 "$car_measure" patches "$work/seat_points.xwd" 150)"
fi
[ "$found" = 1 ] || fail "the look does not meet the seat: no use hint"
sat="$(count "The player sat down")"
key e
wait_count "The player sat down" $((sat + 1)) || fail "E at the seat did not sit the host down"
echo "the host sat down in the driver's seat"

# ---- W drives the car, A and D turn it ----------------------------------------------------------------
# "<pixels> <x> <y>" of the engine's blue in the joined game's view, which sees the car from beside
# the row's start.
client_engine() { colour "$1" 1c90ff 0 0 1280 720 | cut -d' ' -f1-3; }
# The joined player stands well back from the row's near side, looking on at it: the car, set down
# where the row was built, drives across its view. A turn onto the car's dark mass (its tyres and
# seat) brings it to the middle, its engine in view.
# Turns the joined player's view onto the car's dark mass, kept in mass.
client_onto_car() {
  local _
  for _ in $(seq 1 8); do
    shot_settled --client client_aside || true
    mass="$(python3 "$car_measure" dark "$work/client_aside.xwd")"
    echo "the car in the joined game's view: $mass"
    above "$(field "$mass" 1)" 500 || { DISPLAY="$client_display" xdotool mousemove_relative -- 60 0; sleep 1; continue; }
    python3 -c "import sys; sys.exit(0 if abs($(field "$mass" 2) - 640) < 120 else 1)" && return 0
    DISPLAY="$client_display" xdotool mousemove_relative -- "$(field "$(pixel_counts "$(field "$mass" 2)" 360)" 1)" 0; sleep 1
  done
  return 1
}
# Should the car fill much of the joined player's view it steps back, and aside while the engine
# is hidden behind the seat.
parked="0 -1 -1"
for _ in $(seq 1 8); do
  client_onto_car || fail "the car is not in the joined game's view"
  shot_settled --client client_parked || true
  parked="$(client_engine client_parked)"
  echo "the engine in the joined game's view: $parked"
  if above "$(field "$mass" 1)" 20000; then tap --client s 0.8
  elif above "$(field "$parked" 1)" 200; then break
  else tap --client a 1
  fi
done
above "$(field "$parked" 1)" 200 || fail "the joined game does not see the car's engine"
# <shot> <metres>: the engine has moved at least so far from where the car was parked: its shift
# in the joined game's picture over the size of its face there (about two cells, 0.5 m, across),
# kept in last_moved. The car runs along its row: one that has left the view (a slow machine's
# next picture may come after it has) has gone at least as far as from where it was parked to the
# side of the picture it was last seen moving towards, or to the nearer side if it was not.
last_seen_x="$(field "$parked" 2)"
moved_at_least() {
  local now edge
  now="$(client_engine "$1")"
  if above "$(field "$now" 1)" 0; then
    last_seen_x="$(field "$now" 2)"
    last_moved="$(calc "round(((($(field "$now" 2) - $(field "$parked" 2)) ** 2 + ($(field "$now" 3) - $(field "$parked" 3)) ** 2) ** 0.5) / $(field "$parked" 1) ** 0.5 * 0.5, 1)")"
  else
    edge="$(calc "1280 - $(field "$parked" 2) if $last_seen_x > $(field "$parked" 2) + 20 else $(field "$parked" 2) if $last_seen_x < $(field "$parked" 2) - 20 else min($(field "$parked" 2), 1280 - $(field "$parked" 2))")"
    last_moved="$(calc "round($edge / $(field "$parked" 1) ** 0.5 * 0.5, 1)")"
  fi
  above "$last_moved" "$2"
}
xdotool keydown w
shot_until --client client_driven moved_at_least client_driven 3 || { xdotool keyup w; fail "W did not drive the car 3 m in the joined game's view (it moved $last_moved m)"; }
xdotool keyup w
echo "W drove the car $last_moved m, as the joined game saw it"
# A turns the car one way, D the other. The seated host's view does not turn with the car and
# looks at it from beside, where a turn of the car shows as four or five times less in the picture;
# so it first looks steeply down on the car, and the way from the car's middle to its engine turns
# in the picture by about as much as the car turns, anticlockwise for A and clockwise for D. The
# keys are held, and the picture measured once the car has stopped again, until it has turned a
# quarter of a half turn in all: a slow machine's pictures, taken while it turned, could come after
# it had turned half round. A hold of 1.5 s turns the car some forty degrees here; a machine that
# runs the game's ticks slower than the clock (four to eight a second on two busy processors) turns
# it a degree or two, since the steering takes some ten ticks to reach its lock. So a hold that
# turned the car less than ten degrees is doubled for the next, up to 15 s, and one that turned it
# more than sixty halved; the next turn starts from the last hold. Forty holds at most.
# <key>: W with that key; prints how far the car turned, in degrees, anticlockwise.
heading_of() { python3 "$car_measure" heading "$work/$1.xwd"; }
turn_with() {
  local before now turned=0 seen=0 hold step
  hold="$(cat "$work/turn_hold" 2>/dev/null || echo 1.5)"
  shot_settled "before_$1" || true
  before="$(heading_of "before_$1")"
  [ "$before" != nan ] || { echo nan; return; }
  for _ in $(seq 1 40); do
    xdotool keydown w keydown "$1"; sleep "$hold"; xdotool keyup "$1" keyup w
    shot_settled "turning_$1" || true
    now="$(heading_of "turning_$1")"
    [ "$now" != nan ] || continue
    step="$(calc "round(($now - $before + 180) % 360 - 180, 1)")"
    turned="$(calc "round($turned + $step, 1)")" before="$now" seen=1
    echo "turning with $1: $turned degrees ($step in a hold of $hold s)" >&2
    hold="$(calc "min(15, $hold * 2) if abs($step) < 10 else $hold / 2 if abs($step) > 60 else $hold")"
    echo "$hold" >"$work/turn_hold"
    above "$(calc "abs($turned)")" 22 && break
  done
  [ "$seen" = 1 ] && echo "$turned" || echo nan
}
turn_view 0 170
left_turn="$(turn_with a)"
right_turn="$(turn_with d)"
echo "with A the car turned $left_turn degrees, with D $right_turn degrees (anticlockwise)"
[ "$left_turn" != nan ] && [ "$right_turn" != nan ] || fail "the car is not in the seated host's view"
above "$left_turn" 15 || fail "A did not turn the car to the left: it turned $left_turn degrees"
above "-15" "$right_turn" || fail "D did not turn the car to the right: it turned $right_turn degrees"

expect_games_running
echo "PASS: a new Flat world hosted from the menu, a four-wheeled car built on the lift, wired, set down, driven by W and turned by A and D from its seat, seen by the joined game"
