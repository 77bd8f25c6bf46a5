#!/usr/bin/env bash
# Joining a friend's game from the main menu over the store platform's stand-in, with two real
# game programs on this machine under Xvfb:
#  - the host (user 4911) hosts a new world; a second game (user 4912) sits in its main menu on a
#    display of its own and sees the host among its friends;
#  - the second user's join choice, left where the stand-in's overlay leaves it, is delivered to
#    the menu, which joins the host's game: it loads into play and the host sees the player join;
#  - both pictures show the world;
#  - the host's program closes (as on its window's close): the joined game is told that the host
#    ended the game, goes back to its menu and shows why, a pop-up with the reason's lines.
# Usage: join_from_menu_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

# The stand-in's shared folder of this run alone: its friends are these two games.
export VORLIX_P2P_FOLDER="$work/p2p"
settle_user host
settle_user client

touch "$work/host-started"
(cd "$(dirname "$game")" && exec env HOME="$work/host" XDG_DATA_HOME="$work/host/.local/share" \
  VORLIX_USER_ID=4911 VORLIX_USER_NAME=Ann "$game" -w -open RANDOM) >"$work/host-output.txt" 2>&1 &
host_pid=$!
host_log="$(wait_for_line "$work/host-started" "Load finished" "$host_pid")" || fail "the host did not finish loading"
find_host_window
published() { grep -q "connect" "$VORLIX_P2P_FOLDER/4911.presence" 2>/dev/null; }
wait_until "a way to join in 4911.presence" published || fail "the host publishes no way to join it"

start_second_display
sleep 1
touch "$work/client-started"
(cd "$(dirname "$game")" && DISPLAY="$client_display" HOME="$work/client" XDG_DATA_HOME="$work/client/.local/share" \
  VORLIX_USER_ID=4912 VORLIX_USER_NAME=Bob exec "$game" -w) >"$work/client-output.txt" 2>&1 &
client_pid=$!
client_log="$(wait_for_line "$work/client-started" "Load finished" "$client_pid")" || fail "the second game's menu did not load"
[ "$client_log" != "$host_log" ] || fail "the second game's log is the host's"
find_client_window
# The menu's buttons stand over its drifting scene: only their panel must hold still.
shot_settled --client client-menu 0.01 0 317 256 720 || fail "the second game's menu did not settle"

# The user chooses to join Ann's game.
echo 4911 >"$VORLIX_P2P_FOLDER/4912.join"
loaded_twice() {
  kill -0 "$client_pid" 2>/dev/null || fail "the second game ended"
  [ "$(grep -c "Load finished" "$client_log" || true)" -ge 2 ]
}
wait_until "a second 'Load finished' in the second game's log" loaded_twice || fail "the second game did not load the host's game"
[ -e "$VORLIX_P2P_FOLDER/4912.join" ] && fail "the join choice was not taken"
grep -q "Joining the game of 4911" "$client_log" || fail "the menu did not join the host's game"
grep -q "Join request from .* refused" "$client_log" && fail "the join was refused: $(grep -m 1 "Join request from .* refused" "$client_log")"
grep -q "Join request accepted" "$client_log" || fail "the host did not accept the join"
await_line "$host_log" "Player joined: Bob (user 4912)" || fail "the host did not hear of the joining player"
shot_until --client client-playing changed_more client-menu client-playing 0.2 || fail "the second game still shows its menu"
expect_games_running

# ---- The host quits ----------------------------------------------------------------------------
end_game "$host_pid" "the host"; host_pid=""
await_line "$client_log" "Leaving the game: the host ended the game" 60 || fail "the joined game was not told that the host ended the game"
back_in_menu() {
  kill -0 "$client_pid" 2>/dev/null || fail "the second game ended"
  [ "$(grep -c "Load finished" "$client_log" || true)" -ge 3 ]
}
wait_until "the joined game back in its menu" back_in_menu || fail "the joined game did not go back to its menu"
# The pop-up over the menu: its flat panel at all four corners, where the menu shows its scene,
# and the two lines of the reason as white text below its title (a pop-up without a message,
# as a failed connection's, has none there).
panel_corners() { python3 "$measure" pixel "$work/$1.xwd" 400 300 880 300 400 470 880 470; }
told_why() {
  local corners
  corners="$(panel_corners "$1")"
  [ "$(echo "$corners" | tr ' ' '\n' | sort -u | wc -l)" = 1 ] &&
    above "$(python3 "$measure" white "$work/$1.xwd" 460 330 820 378)" 0.03
}
shot_until --client client-told told_why client-told || fail "the joined game shows no pop-up with the reason: corners $(panel_corners client-told), text $(python3 "$measure" white "$work/client-told.xwd" 460 330 820 378)"
echo "PASS: a join chosen in the main menu reaches the host's game and plays in it; when the host quits, the player is back in its menu and told why"
