#!/usr/bin/env bash
# The tile editor in the real game program, driven with xdotool under Xvfb on a 1280 x 720 screen:
# Create terrain and Tile builder in the main menu start the tile editor with the game's asset
# categories; Ctrl+N opens a new 2 x 2 tile, framed by the camera; a left drag over its middle
# with the height brush raises a hill (the ground there changes); space puts the preview figure on
# the ground; a right drag with W held flies the camera (the whole view changes).
# Usage: tile_editor_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

click() { xdotool mousemove --sync $1 $2; sleep 0.3; xdotool click 1; sleep 0.7; }

pick_port
settle_user host
start_menu 4951
find_host_window
sleep 1
# Create terrain, the third button of the main menu; then Tile builder in the panel beside it.
click 36 464
click 435 680
wait_for_line "$work/host-started" "Tile editor started" "$host_pid" >/dev/null || fail "the tile editor did not start"
grep -q "asset library categories: Uncategorized" "$host_log" || fail "the asset library has no categories"
sleep 1
xdotool mousemove --sync 640 360
xdotool key ctrl+n
sleep 2
shot flat
# The height brush, held over the middle of the tile for two seconds while the pointer moves a little.
xdotool mousedown 1
for x in 641 643 645 643 641 640; do xdotool mousemove --sync "$x" 360; sleep 0.35; done
xdotool mouseup 1
sleep 1.5
shot hill
above "$(changed flat hill 540 260 740 460)" 0.05 || fail "the drag raised no hill: $(changed flat hill 540 260 740 460)"
# Space held over the ground puts the preview figure there, drawn as an upright box.
xdotool mousemove --sync 700 420
xdotool keydown space; sleep 0.5; xdotool keyup space
sleep 1
shot figure
above "$(changed hill figure 650 300 750 440)" 0.002 || fail "no preview figure: $(changed hill figure 650 300 750 440)"
# Flying: W with the right button held moves the camera forward, and the whole view changes.
xdotool mousedown 3
xdotool keydown w; sleep 1; xdotool keyup w
xdotool mouseup 3
sleep 1
shot flown
above "$(changed figure flown)" 0.2 || fail "the camera did not fly: $(changed hill flown)"
expect_games_running
echo "PASS: the tile editor opened from the menu, raised a hill, showed the figure and flew"
