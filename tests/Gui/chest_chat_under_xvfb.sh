#!/usr/bin/env bash
# A chest and the chat between two players of the real game program. Under Xvfb the host opens a
# creative save (written by the tests program) with a chest on a post straight ahead of the spawn
# point, and a second game joins on a display of its own. xdotool drives both:
#  - the use key at the chest opens the container window in both games: the chest's first cell
#    holds 20 planks;
#  - the joined player drags that cell onto the first cell of its own inventory, which in this
#    mode is an endless source and sink: the chest's cell empties in both windows, and neither
#    player's inventory changes;
#  - the joined player types a chat line and sends it: the host's chat shows it under the name the
#    host keeps for that player ("Player", from its join), not the name the line itself carries
#    ("ME" without a store platform).
# Usage: chest_chat_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

client() { DISPLAY="$client_display" xdotool "$@"; }

write_save VORLIX_CHEST_CHAT_SAVE_PATH 'DISABLED_ChestChatSave.Writes'
pick_port
settle_user host
settle_user client
xdotool mousemove 640 360
start_host 4801 "$work/world.db"
find_host_window
sleep 2
# The host steps back from the spawn point into the wall behind it, so that the joined player
# appears on the spawn point, facing the chest too.
walk_into s 0.4

# ---- The use key at the chest opens its window in both games ---------------------------------
shot_settled host_before || fail "the host's picture did not settle"
xdotool key e
shot_until host_open changed_more host_before host_open 0.4 190 300 1090 720 ||
  fail "the use key at the chest did not open the host's container window"
start_second_display
client mousemove 640 360
join_game 4802
find_client_window

# The window rests on the bottom of the 1280 x 720 frame, 900 x 420 and centred; its two grids
# start 56 px below its top, 20 px in, cells 65 px square: the chest's first cell is at
# (210, 356), the inventory's at (650, 356). The chat lies in the lower left corner.
chest_cell=(214 360 271 417)
own_cell=(654 360 711 417)
chat_box=(0 390 720 660)

shot_settled --client client_before || fail "the joined game's picture did not settle"
client key e
shot_until --client client_open changed_more client_before client_open 0.4 190 300 1090 720 ||
  fail "the use key at the chest did not open the joined game's container window"
host_window="$(changes host_before host_open 190 300 1090 720)"
client_window_box="$(changes client_before client_open 190 300 1090 720)"
echo "the container window: $(field "$host_window" 1) of the host's box changed, $(field "$client_window_box" 1) of the joined game's"
above "$(field "$host_window" 1)" 0.4 || fail "the use key at the chest did not open the host's container window"
above "$(field "$client_window_box" 1)" 0.4 || fail "the use key at the chest did not open the joined game's container window"

# ---- The joined player drags the planks into its inventory ------------------------------------
drag_through client 242 388 300 388 400 388 500 388 600 388 682 388
shot_until --client client_moved changed_more client_open client_moved 0.03 "${chest_cell[@]}" ||
  fail "the joined game's chest cell did not change after the drag"
shot_until host_moved changed_more host_open host_moved 0.03 "${chest_cell[@]}" ||
  fail "the host did not see the chest's cell empty"
client_chest="$(changes client_open client_moved "${chest_cell[@]}")"
client_own="$(changes client_open client_moved "${own_cell[@]}")"
host_chest="$(changes host_open host_moved "${chest_cell[@]}")"
host_own="$(changes host_open host_moved "${own_cell[@]}")"
echo "after the drag: the joined game's chest cell $(field "$client_chest" 1), its inventory cell $(field "$client_own" 1);" \
  "the host's chest cell $(field "$host_chest" 1), its own inventory cell $(field "$host_own" 1)"
above "$(field "$client_chest" 1)" 0.03 || fail "the joined game's chest cell did not change after the drag"
above "$(field "$host_chest" 1)" 0.03 || fail "the host did not see the chest's cell empty"
above 0.01 "$(field "$client_own" 1)" || fail "the joined game's endless inventory changed"
above 0.01 "$(field "$host_own" 1)" || fail "the host's own inventory changed, though only the joined player moved items"
grep -q "Container transaction from user 4802 refused" "$host_log" && fail "the host refused the joined player's transaction"

# ---- The joined player chats --------------------------------------------------------------------
# The use key again closes the window in both games.
client key e
xdotool key e
shot_until --client client_closed changed_more client_moved client_closed 0.4 190 300 1090 720 ||
  fail "the use key did not close the joined game's container window"
shot_until host_closed changed_more host_moved host_closed 0.4 190 300 1090 720 ||
  fail "the use key did not close the host's container window"
# Return opens the chat's line in the lower left corner; the text is typed once it shows (in a
# picture that held still before).
shot_settled --client client_closed || fail "the joined game's view did not settle after the window closed"
client key Return
shot_until --client client_typing changed_more client_closed client_typing 0.002 "${chat_box[@]}" ||
  fail "Return did not open the joined game's chat line"
client type --delay 40 'hello from the chest'
sleep 0.3
client key Return
await_line "$host_log" "Chat line from '#[0-9a-f]\{6\}Player': hello from the chest" ||
  fail "the host did not get the line under the joined player's name: $(grep -m 3 'Chat line' "$host_log" || true)"
shot_until host_chat changed_more host_closed host_chat 0.002 "${chat_box[@]}" || fail "the host's chat shows no new line"
chat="$(changes host_closed host_chat "${chat_box[@]}")"
echo "the host's chat after the line: $(field "$chat" 1) of its box changed (box $(field "$chat" 2)-$(field "$chat" 4), $(field "$chat" 3)-$(field "$chat" 5))"
above "$(field "$chat" 1)" 0.002 || fail "the host's chat shows no new line"

expect_games_running
echo "PASS: both players opened the chest, the joined player's drag took its planks as both saw, and its chat line reached the host under the name the host keeps for it"
