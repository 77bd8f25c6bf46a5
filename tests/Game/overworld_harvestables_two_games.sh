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
# Waits until the joined game has filed what the host filed.
same_filed() { [ "$(filed "$client_log")" = "$(filed "$host_log")" ]; }

# ---- The host on the overworld ---------------------------------------------------------------------
xdotool mousemove 640 360
start_host 4801 "$work/world.db"
grep -q "Loading overworld terrain" "$host_log" || fail "the host did not open the save on the overworld"
find_host_window
# The cells build in the background; their harvestables come with them.
some_filed() { [ -n "$(filed "$host_log")" ]; }
wait_until "harvestables filed in the host's log" some_filed || fail "the cells around the host spawned no harvestables"
# The spawn point is above the ground: a new player falls onto it first, and the cells are drawn
# in as they come. The view is taken once it stands still.
shot_settled host_spawn 0.001 || fail "the view of host_spawn did not come to rest"
echo "the host filed $(filed "$host_log" | wc -l) harvestables:"
filed "$host_log" | sed 's/^/  /'

# The host steps 1.5 m or so to its left, out of the joined player's way.
step_aside a 2 host_spawn

# ---- The joined game at the spawn point ------------------------------------------------------------
start_second_display
DISPLAY="$client_display" xdotool mousemove 640 360
join_game 4802
find_client_window
wait_until "the host's harvestables in the joined game's log" same_filed || fail "the joined game's harvestables are not the host's:
$(diff <(filed "$host_log") <(filed "$client_log") || true)"
echo "the joined game filed the same $(filed "$client_log" | wc -l) harvestables"
# The joined game draws its cells and their harvestables in late: its picture is taken until it
# shows what the host saw there (or the deadline has passed).
same_view() { above 0.05 "$(changed host_spawn client_spawn 320 0 1280 720)"; }
shot_until --client client_spawn same_view || true
# The ground, its rocks and trees and the bushes in view are the same for both; the host itself
# may show at the joined player's left edge.
part="$(changed host_spawn client_spawn 320 0 1280 720)"
echo "the joined player's view at the spawn point differs from the host's there in $part of its right part"
python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) < 0.05 else 1)' "$part" ||
  fail "the joined player does not see what the host saw at the spawn point ($part of the picture differs)"
expect_games_running
echo "PASS: the joined game filed and showed the harvestables the host's overworld cells spawned"
