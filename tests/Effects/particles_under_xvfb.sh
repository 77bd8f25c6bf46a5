#!/usr/bin/env bash
# A thruster's flame in the real game program, seen by the host and by a joined game. Under Xvfb
# the game hosts a save (written by the tests program) with, 10 m ahead and to the left, a blue
# block whose thruster fires to the left from the start. The host walks a little ahead, a second
# game joins on a display of its own and stays at the spawn point. Both games show the flame: the
# picture keeps changing to the left of the block, where the flame's particles come and go, and
# stays still to its right.
# Usage: particles_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

# ---- The save, the two players and their settings --------------------------------------------
write_save VORLIX_PARTICLES_SAVE_PATH 'DISABLED_ParticlesSave.Writes'
pick_port 26800 26899
settle_user host
settle_user client

# The flame, as a game shows it in two shots a little apart: "<left> <right>", the fractions of
# changed pixels in a box left of the block (where the flame burns) and in one right of it.
# <first shot> <second shot>
flame() {
  local block x y
  block="$(hue "$1" 240)"
  above "$(field "$block" 1)" 100 || fail "the blue block is not in sight in $1: $block"
  x="$(field "$block" 2)" y="$(field "$block" 3)"
  x="${x%.*}" y="${y%.*}"
  echo "$(field "$(changes "$1" "$2" $((x - 260)) $((y - 90)) $((x - 30)) $((y + 60)))" 1)" \
       "$(field "$(changes "$1" "$2" $((x + 40)) $((y - 90)) $((x + 190)) $((y + 60)))" 1)"
}

xdotool mousemove 640 360
start_host 4301 "$work/world.db"
find_host_window
sleep 3

# ---- The host's flame -----------------------------------------------------------------------------
shot host_a; sleep 0.4; shot host_b
host_flame="$(flame host_a host_b)"
echo "the host's picture changes by $(field "$host_flame" 1) left of the block and $(field "$host_flame" 2) right of it"
above "$(field "$host_flame" 1)" 0.01 || fail "the host shows no flame left of the block"
above 0.002 "$(field "$host_flame" 2)" || fail "the host's picture changes right of the block too"

# ---- The host walks ahead, a second game joins and stays at the spawn point -----------------------
xdotool keydown w; sleep 1.5; xdotool keyup w
start_second_display
DISPLAY="$client_display" xdotool mousemove 640 360
join_game 4302
find_client_window
sleep 3

client_shot client_a; sleep 0.4; client_shot client_b
client_flame="$(flame client_a client_b)"
echo "the joined game's picture changes by $(field "$client_flame" 1) left of the block and $(field "$client_flame" 2) right of it"
above "$(field "$client_flame" 1)" 0.01 || fail "the joined game shows no flame left of the block"
above 0.002 "$(field "$client_flame" 2)" || fail "the joined game's picture changes right of the block too"
expect_games_running
echo "PASS: both games show the thruster's flame behind it"
