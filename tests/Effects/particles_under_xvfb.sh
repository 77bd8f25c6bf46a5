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

# Whether the blue block is in sight, with more than a count of pixels: <shot> [pixels].
block_seen() { above "$(field "$(hue "$1" 240)" 1)" "${2:-100}"; }
# Whether the flame shows between two shots: the picture left of the block changed.
flame_shown() { above "$(field "$(flame "$1" "$2")" 1)" 0.01; }
# A loaded machine may draw a frame a second or less: the second shot of a pair is retaken until
# the flame has moved since the first (or the deadline has passed).

# ---- The host's flame -----------------------------------------------------------------------------
shot_until host_a block_seen host_a || fail "the blue block is not in sight in host_a: $(hue host_a 240)"
shot_settled host_a || true
shot_until host_b flame_shown host_a host_b || true
host_flame="$(flame host_a host_b)"
echo "the host's picture changes by $(field "$host_flame" 1) left of the block and $(field "$host_flame" 2) right of it"
above "$(field "$host_flame" 1)" 0.01 || fail "the host shows no flame left of the block"
above 0.002 "$(field "$host_flame" 2)" || fail "the host's picture changes right of the block too"

# ---- The host walks ahead, a second game joins and stays at the spawn point -----------------------
# W is held until the block, ahead and to the left, has grown by a fifth in the host's picture or
# moved left: some metres of walk. A quiet machine walks past it between two pictures: then it has
# left the picture (its middle reads -1).
block_start="$(hue host_b 240)"
walked_on() {
  local now
  now="$(hue walked 240)"
  above "$(field "$now" 1)" "$(calc "$(field "$block_start" 1) * 1.2")" ||
    above "$(calc "$(field "$block_start" 2) - 60")" "$(field "$now" 2)"
}
hold_until w "$shot_deadline" eval 'shot walked; walked_on' || fail "the host did not walk ahead: $block_start before, $(hue walked 240) after"
start_second_display
DISPLAY="$client_display" xdotool mousemove 640 360
join_game 4302
find_client_window

shot_until --client client_a block_seen client_a || fail "the blue block is not in sight in client_a: $(hue client_a 240)"
shot_settled --client client_a || true
shot_until --client client_b flame_shown client_a client_b || true
client_flame="$(flame client_a client_b)"
echo "the joined game's picture changes by $(field "$client_flame" 1) left of the block and $(field "$client_flame" 2) right of it"
above "$(field "$client_flame" 1)" 0.01 || fail "the joined game shows no flame left of the block"
above 0.002 "$(field "$client_flame" 2)" || fail "the joined game's picture changes right of the block too"
expect_games_running
echo "PASS: both games show the thruster's flame behind it"
