#!/usr/bin/env bash
# Two games on the tile island. Under Xvfb the game hosts a new tile-island save (written by the
# tests program) with a red crate dropped onto the ground 8 m ahead of the spawn point; a second
# game joins on a display of its own:
#  - the host opens the save on the tile island and sees the crate come to rest on the ground;
#  - the host steps aside and the joined player comes down at the spawn point: it stands on its
#    own copy of the island's ground as high as the host stood there, so it sees the crate where
#    the host saw it from that place, and the crate lies still on the ground for it as well;
#  - both games end, the host saving the world, and the host opens the save again: the tile
#    island comes back with the crate where it came to rest.
# Usage: tile_world_two_games.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

write_save VORLIX_TILE_WORLD_SAVE_PATH 'DISABLED_TileWorldSave.Writes'
pick_port
settle_user host
settle_user client

# "<pixels> <centre x> <centre y> <top> <bottom> <left> <right>" of the red crate in a shot.
crate() { python3 "$measure" colour "$work/$1.xwd" ff0000; }
# Whether two crate measures put it within <pixels> of each other, in both directions.
near() {
  python3 -c 'import sys; a, b, d = sys.argv[1].split(), sys.argv[2].split(), float(sys.argv[3]); sys.exit(0 if abs(float(a[1]) - float(b[1])) <= d and abs(float(a[2]) - float(b[2])) <= d else 1)' "$1" "$2" "$3"
}

# ---- The host on the tile island -----------------------------------------------------------------
xdotool mousemove 640 360
start_host 4701 "$work/world.db"
grep -q "Loading alpha terrain" "$host_log" || fail "the host did not open the save on the tile island"
find_host_window
# A busy machine draws the island in late, and the crate comes to rest on its ground: the
# pictures, a second apart, are taken again until the crate is in sight and rests.
# <shot command> <name>
crate_at_rest() {
  "$1" "$2"; sleep 1; "$1" "$2_later"
  above "$(field "$(crate "$2")" 1)" 100 && near "$(crate "$2")" "$(crate "$2_later")" 1 || { mv "$work/$2_later.xwd" "$work/$2.xwd"; return 1; }
}
wait_until "the crate at rest in the host's view" crate_at_rest shot host_spawn || true
at_spawn="$(crate host_spawn)"
echo "the crate for the host at the spawn point: $at_spawn, a second later $(crate host_spawn_later)"
above "$(field "$at_spawn" 1)" 100 || fail "the host does not see the crate ahead: $at_spawn"
near "$at_spawn" "$(crate host_spawn_later)" 1 || fail "the crate does not rest on the host's ground: $at_spawn, then $(crate host_spawn_later)"

# The host steps 1.5 m or so to its left, out of the joined player's way.
step_aside a 2 host_spawn

# ---- The joined game at the spawn point ----------------------------------------------------------
start_second_display
DISPLAY="$client_display" xdotool mousemove 640 360
join_game 4702
find_client_window
wait_until "the crate at rest in the joined game's view" crate_at_rest client_shot client_spawn || true
joined="$(crate client_spawn)"
echo "the crate for the joined game at the spawn point: $joined, a second later $(crate client_spawn_later)"
above "$(field "$joined" 1)" 100 || fail "the joined game does not see the crate ahead: $joined"
# Standing where the host stood, on ground of its own, the joined player sees the crate as the
# host saw it: a player higher or lower by a hand's breadth sees it some 2 pixels lower or higher.
near "$joined" "$at_spawn" 6 || fail "the joined player does not stand on the host's ground: the crate at $joined, for the host $at_spawn"
near "$joined" "$(crate client_spawn_later)" 1 || fail "the crate does not rest for the joined game: $joined, then $(crate client_spawn_later)"
expect_games_running

# ---- Saved and opened again ----------------------------------------------------------------------
shot host_before_end
end_game "$client_pid" "the joined game"; client_pid=""
end_game "$host_pid" "the host"; host_pid=""
start_host 4701 "$work/world.db"
grep -q "Loading alpha terrain" "$host_log" || fail "the host did not open the saved world on the tile island"
find_host_window
reopened_near() { near "$(crate host_reopened)" "$(crate host_before_end)" 6; }
shot_until host_reopened reopened_near || true
reopened="$(crate host_reopened)"
echo "the crate for the host before the games ended: $(crate host_before_end), after the save was opened again: $reopened"
near "$reopened" "$(crate host_before_end)" 6 || fail "the saved crate is not back where it rested: $reopened, before $(crate host_before_end)"
expect_games_running
echo "PASS: host and joined game stood on the same tile-island ground and saw the crate rest on it; the save opened on the island again with the crate in its place"
