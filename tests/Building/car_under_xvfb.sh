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
host_flat_world_with_guest Garage 4611 4612 26600 26699

# ---- From the inventory onto the quickbar ---------------------------------------------------------
car_parts_to_quickbar 4611

# ---- The lift, a row of blocks on it, a bearing on its face, a wheel on the bearing -----------------
# Shots that measure the world are taken with the handbook (key 1) in hand: no preview is drawn.
# The world's part of the host's picture, above the quickbar and left of the hand; the joined
# game stands beside the host and looks ahead: what the host builds lies low in its picture.
world=(100 40 1000 590)
client_world=(0 380 1280 720)
lift_and_row 7 2 2 2 2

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
