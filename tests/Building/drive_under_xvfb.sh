#!/usr/bin/env bash
# A car built, wired and driven in the real game program, the way a new player does it. Under
# Xvfb the game starts into its main menu and hosts a new Flat creative world (no save is
# prepared), a second game joins it on a display of its own, and xdotool alone drives the host:
#  - the inventory's search finds a block, the driver's seat, the gas engine, the bearing and the
#    wheel, each dragged onto the quickbar (keys 4 to 8);
#  - the lift is placed ahead (a creation on the ground stands still), a drag on its top builds a
#    row of blocks out beyond it, a bearing goes on the row's face beyond the lift and the wheel,
#    turned by Q, onto the bearing; the driver's seat and the engine go on the row's top;
#  - the connect tool wires the seat to the engine and the engine to the bearing, each drag held
#    on its source while the view turns until the target's point lies under the cross-hair;
#  - the lift placed again elsewhere sets the car down loose, E at the seat sits the host down,
#    and W turns the wheel through the seat's throttle: the joined game sees the engine move 3 m
#    and more. With its one wheel the car rolls over as it comes down; nothing here checks that
#    it stays upright.
# Each aim is taken from the picture: the view turns until the spot of a part's colour lies under
# the cross-hair, and the item's preview must show there before the click.
# Clicks and key strokes are quick, a press and its release between two frames, as a player's.
# Usage: drive_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb, xdotool
# or xwd is missing, unless CI is set: there a missing tool fails the run. VORLIX_SHOTS=<folder>
# keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
mask_quickbar

# ---- A new Flat world hosted from the main menu -------------------------------------------------
host_flat_world_with_guest Drive 4621 4622 26700 26799

# ---- From the inventory onto the quickbar ---------------------------------------------------------
car_parts_to_quickbar 4621

# ---- The lift, a row of blocks on it, a bearing on its face, a wheel on the bearing -----------------
# Shots that measure the world are taken with the handbook (key 1) in hand: no preview is drawn.
# The world's part of the host's picture, above the quickbar and left of the hand; the joined
# game stands beside the host and looks ahead: what the host builds lies low in its picture.
world=(100 40 1000 590)
client_world=(0 380 1280 720)
# The row is eight cells long: the seat and the engine stand on its top clear of the wheel.
lift_and_row 5

# The drag ends on the face of the row's last cell towards the host, beyond the lift: the bearing
# goes there, and the wheel on it turns clear of the platform.
preview_shown row "the bearing"
press 1
both_changed row bearing 0.003 0.0005 "the bearing" 8


# ---- The seat, the engine and the wheel, each aimed by the picture ---------------------------------
# Finders for aim_at_spot, the shot's name last: "<pixels> <x> <y>" of the spot.
# The bearing's orange (hue 23; the lift's is 39).
bearing_spot() { hue "$1" 23 0 40 1280 590; }
# Where the drag ended, by the cross-hair: the joined player, who appeared to the host's right,
# may show at the edge of that first view in a shirt of the bearing's hue.
bearing_x="$(calc "int($(field "$(hue bearing 23 440 200 840 520)" 2))")"
# The steel row: "<pixels> <x> <y> <top> <bottom> <left> <right>" of its grey in a column of the
# picture: <left> <right> <shot>.
row_in() { tint "$3" 707d8a "$1" 40 "$2" 590; }
# The host walks up to the row until a block stands 80 pixels tall beside the bearing: from close
# by the row's top shows wide enough to aim at.
row_tall() {
  shot_settled walking || true
  local got
  got="$(row_in $((bearing_x - 60)) $((bearing_x - 40)) walking)"
  echo "the row beside the bearing: $got"
  above "$(field "$got" 1)" 0 && above "$(($(field "$got" 5) - $(field "$got" 4)))" 80
}
hold 1
step_until w 0.2 30 row_tall || fail "walking up to the row, its blocks did not grow to 80 pixels"
# A cell of the row seen from there: as wide as a block beside the bearing stands tall.
shot_settled close || true
bearing_x="$(calc "int($(field "$(bearing_spot close)" 2))")"
row_cell="$(row_in $((bearing_x - 60)) $((bearing_x - 40)) close)"
row_cell=$(($(field "$row_cell" 5) - $(field "$row_cell" 4)))
echo "a cell of the row: $row_cell pixels"
# <cells left of the bearing> <shot>: the spot a few pixels below the far edge of the row's top,
# that many cells left of the bearing.
top_spot() {
  local bearing got x
  bearing="$(calc "int($(field "$(bearing_spot "$2")" 2))")"
  x="$(calc "int($bearing - $1 * $row_cell)")"
  got="$(row_in $((x - 8)) $((x + 8)) "$2")"
  echo "$(field "$got" 1) $x $(($(field "$got" 4) + 6))"
}
seat_spot() { top_spot 3 "$1"; }
# The engine goes on the row's second cell from its far end, which the seat's aim left at the
# level of the cross-hair; the cells there, further off, look a fifth smaller.
engine_spot() {
  local got x
  got="$(tint "$1" 707d8a 0 300 1280 440)"
  x="$(calc "int($(field "$got" 6) + 1.2 * $row_cell)")"
  got="$(row_in $((x - 8)) $((x + 8)) "$1")"
  echo "$(field "$got" 1) $x $(($(field "$got" 4) + 6))"
}
aim_at_spot "top of the row by the bearing" seat_spot || fail "the row's top is not in view"
seat_view_x=$view_x seat_view_y=$view_y
world_shot seat_aimed 5
preview_shown seat_aimed "the driver's seat"
press 1
both_changed seat_aimed seat 0.02 0.005 "the driver's seat on the row" 1
aim_at_spot "top of the row's far end" engine_spot || fail "the row's top is not in view"
world_shot engine_aimed 6
preview_shown engine_aimed "the engine"
press 1
both_changed engine_aimed engine 0.02 0.005 "the engine on the row" 1

# Aims are taken with the handbook in hand: an item's preview would cover what is aimed at.
hold 1
aim_at_spot "bearing" bearing_spot || fail "the bearing is not in view"
bearing_x="$(calc "int($(field "$aimed" 2))")"
# The wheel's preview shows on the bearing first as it lies; Q turns it so that its axle lies
# along the bearing's, and only once the preview has turned does the click build it.
world_shot bearing_aimed 8
preview_shown bearing_aimed "the wheel"
key q
shot_until wheel_turned changed_at_least aim_box 0.02 preview_bearing_aimed wheel_turned ||
  fail "Q did not turn the wheel's preview ($(field "$last_change" 1) of the box changed)"
press 1
both_changed bearing_aimed wheel 0.05 0.01 "the wheel on the bearing" 8

# ---- The wiring: the seat to the engine, the engine to the bearing --------------------------------
# With the connect tool (key 0) in hand the seat and the engine show their connection points in
# their parts' colours: the seat's green (hue 150, far from the grass's 90), the engine's blue
# (0080ff, 3a9fff under the cross-hair: both deeper than the sky). A drag from a point to the
# other part asks for the connection: the press is held on the source while the view turns until
# the target's point lies under the cross-hair, each look taken from a new picture, and only then
# is it released. A turn measured once in the first picture misses whenever a slow frame takes
# the turn late or the line drawn from the source shifts the point's spot.
seat_point() { hue "$1" 150 0 40 1280 590; }
engine_point() { colour "$1" 1c90ff 0 40 1280 590 | cut -d' ' -f1-3; }
# <what the source is> <finder of the target's point> <what the target is>: the press on the
# source under the cross-hair, the view aimed at the target while it is held, and the release;
# returns once the tool has wired the two.
wire() {
  local connected selected
  connected="$(count "state=use_connect")" selected="$(count "state=use_idle")"
  xdotool mousedown 1
  wait_count "state=use_idle" $((selected + 1)) || { xdotool mouseup 1; fail "the connect tool did not take the $1"; }
  aim_at_spot "$3" "$2" || { xdotool mouseup 1; fail "the $3 is not in view while the line from the $1 is dragged"; }
  xdotool mouseup 1
  wait_count "state=use_connect" $((connected + 1)) || fail "the connect tool did not wire the $1 to the $3"
}
hold 1
hold 0
shot_until points_shown hue_more points_shown 150 40 0 40 1280 590 || fail "the connect tool shows no connection point on the seat"
aim_at_spot "seat's connection point" seat_point || fail "the seat's connection point is not in view"
wire seat engine_point "engine's connection point"
echo "the seat wired to the engine"
# From the engine's point to the bearing: its marker (orange) stays drawn while the line is dragged.
aim_at_spot "engine's connection point" engine_point || fail "the engine's connection point is not in view"
wire engine bearing_spot "bearing's marker"
echo "the engine wired to the bearing"

# ---- The car set down loose, the driver seated, W drives it ---------------------------------------
# Placed again on the ground a quarter turn to the right, the lift sets the car down loose where it
# stood (a creation on the lift stands still). The lift's preview, orange (hue 38), fills the
# middle of the view there.
lift_ahead() { above "$(field "$(hue "$1" 38 500 200 800 520)" 1)" 8000; }
hold 1
shot_settled --client client_on_lift || true
turn_view 250 40
hold 9
shot_until lift_aimed lift_ahead lift_aimed || fail "no preview of the lift on the ground to the right"
press 1
# The car's tail drops from the platform to the ground: the joined game sees it move.
shot_until --client client_loose changed_at_least client_world 0.01 client_on_lift client_loose ||
  fail "the car did not come down from the lift in the joined game's view ($(field "$last_change" 1) of it changed)"
echo "the car set down: $(field "$last_change" 1) of the joined game's view changed"
hold 1
turn_view -250 -40
# Back to where the seat was built; the use hint ("Press [E] to use", white under the cross-hair)
# shows when the look meets the seat, which came down a little with the car: the view is turned
# up a few steps at a time until it does.
turn_view $((seat_view_x - view_x)) $((seat_view_y - view_y))
hint_shown() { shot "$1"; above "$(python3 "$measure" white "$work/$1.xwd" 570 410 710 436)" 0.03; }
found=0
for step in 0 -4 -4 -4 12 4 4 4; do
  turn_view 0 "$step"
  shot_settled seat_sought || true
  hint_shown seat_sought && { found=1; break; }
done
[ "$found" = 1 ] || fail "the look does not meet the seat: no use hint"
sat="$(count "The player sat down")"
key e
wait_count "The player sat down" $((sat + 1)) || fail "E at the seat did not sit the host down"
echo "the host sat down in the driver's seat"

# W held: the engine turns the wheel and the car, lying on its side, is pushed along.
# "<pixels> <x> <y>" of the engine's red face (hue 0) in the joined game's view, which sees the
# car from beside the host (the wheel hides the bearing from there).
client_engine() { hue "$1" 0 0 0 1280 720; }
shot_settled --client client_parked || true
parked="$(client_engine client_parked)"
above "$(field "$parked" 1)" 10 || fail "the joined game does not see the car's engine"
# <shot>: how far the engine moved from where the car was parked, in metres: its shift in the
# joined game's picture over the width of its face there (three cells, 0.75 m, across). The car
# runs along its row, across the joined game's view: one that has left the view (a slow
# machine's next picture may come after it has) has gone at least as far as from where it was
# parked to the nearer side of the picture.
metres_moved() {
  local now
  now="$(client_engine "$1")"
  if ! above "$(field "$now" 1)" 0; then
    # Gone, not turned away: none of the row's steel is left where the car was parked.
    local x y
    x="$(calc "int($(field "$parked" 2))")" y="$(calc "int($(field "$parked" 3))")"
    above "$(field "$(tint "$1" 707d8a $((x - 150)) $((y - 80)) $((x + 150)) $((y + 80)))" 1)" 50 && { echo 0; return; }
    calc "round(min($(field "$parked" 2), 1280 - $(field "$parked" 2)) / $(field "$parked" 1) ** 0.5 * 0.75, 1)"
    return
  fi
  calc "round(((($(field "$now" 2) - $(field "$parked" 2)) ** 2 + ($(field "$now" 3) - $(field "$parked" 3)) ** 2) ** 0.5) / $(field "$parked" 1) ** 0.5 * 0.75, 1)"
}
# <metres> <shot>: the joined game sees the car moved at least so far.
moved_at_least() { last_moved="$(metres_moved "$1")"; above "$last_moved" "$2"; }
xdotool keydown w
shot_until --client client_driven moved_at_least client_driven 3 || { xdotool keyup w; fail "W did not drive the car 3 m in the joined game's view (it moved $last_moved m)"; }
xdotool keyup w
echo "W drove the car $last_moved m, as the joined game saw it"

expect_games_running
echo "PASS: a new Flat world hosted from the menu, a car built on the lift and wired, set down loose and driven by W from its seat, seen by the joined game"
