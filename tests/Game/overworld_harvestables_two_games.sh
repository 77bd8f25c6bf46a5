#!/usr/bin/env bash
# Harvestables in two games on the overworld. Under Xvfb the game hosts a new overworld save
# (written by the tests program): the cells around the host's character spawn their berry bushes
# as they are first built. The host steps aside and a second game joins on a display of its own:
#  - the joined game files every harvestable the host filed, with the same id, kind and place,
#    and no other;
#  - standing at the spawn point where the host stood, the joined player sees what the host saw
#    there.
# Usage: overworld_harvestables_two_games.sh <game program> <tests program>. Exit 77 (skipped)
# when Xvfb, xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

write_save VORLIX_OVERWORLD_SAVE_PATH 'DISABLED_OverworldSave.Writes'
pick_port
settle_user host
settle_user client

# The harvestables a game's log says it filed: one "<id> {<uuid>} in world <w> at (<x>, <y>, <z>)"
# line each, sorted.
filed() { grep -o "Harvestable [0-9]* {[^}]*} in world [0-9]* at ([^)]*)" "$1" | sed 's/^Harvestable //' | sort -u; }
# A shot once the view stands still (the spawn point is above the ground; a new player falls
# onto it first): <shot command> <name>, up to 20 s.
shot_at_rest() {
  "$1" "$2"
  for _ in $(seq 1 20); do
    sleep 1; "$1" "$2_next"
    python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) < 0.001 else 1)' "$(changed "$2" "$2_next")" && return 0
    mv "$work/$2_next.xwd" "$work/$2.xwd"
  done
  fail "the view of $2 did not come to rest"
}
# Waits (up to <seconds>) until the joined game has filed what the host filed.
await_same() {
  for _ in $(seq 1 $(($1 * 2))); do [ "$(filed "$client_log")" = "$(filed "$host_log")" ] && return 0; sleep 0.5; done
  return 1
}

# ---- The host on the overworld ---------------------------------------------------------------------
xdotool mousemove 640 360
start_host 4801 "$work/world.db"
grep -q "Loading overworld terrain" "$host_log" || fail "the host did not open the save on the overworld"
find_host_window
# The cells build in the background; their harvestables come with them.
for _ in $(seq 1 60); do [ -n "$(filed "$host_log")" ] && break; sleep 0.5; done
sleep 3
[ -n "$(filed "$host_log")" ] || fail "the cells around the host spawned no harvestables"
echo "the host filed $(filed "$host_log" | wc -l) harvestables:"
filed "$host_log" | sed 's/^/  /'
shot_at_rest shot host_spawn

# The host steps 1.5 m or so to its left, out of the joined player's way.
xdotool keydown a; sleep 1; xdotool keyup a
sleep 1

# ---- The joined game at the spawn point ------------------------------------------------------------
start_second_display
DISPLAY="$client_display" xdotool mousemove 640 360
join_game 4802
find_client_window
await_same 30 || fail "the joined game's harvestables are not the host's:
$(diff <(filed "$host_log") <(filed "$client_log") || true)"
echo "the joined game filed the same $(filed "$client_log" | wc -l) harvestables"
shot_at_rest client_shot client_spawn
# The ground, its rocks and trees and the bushes in view are the same for both; the host itself
# may show at the joined player's left edge.
part="$(changed host_spawn client_spawn 320 0 1280 720)"
echo "the joined player's view at the spawn point differs from the host's there in $part of its right part"
python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) < 0.05 else 1)' "$part" ||
  fail "the joined player does not see what the host saw at the spawn point ($part of the picture differs)"
expect_games_running
echo "PASS: the joined game filed and showed the harvestables the host's overworld cells spawned"
