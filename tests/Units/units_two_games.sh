#!/usr/bin/env bash
# A unit in two games over UDP. The tests program writes a save holding one unit's record, 8 m
# ahead of the spawn point; the game program hosts it under Xvfb and a second game joins on a
# display of its own. Checked in the games' logs:
#  - the host gives the unit a character of its own (owner 0) and runs its SimpleUnit script; the
#    joined game receives the unit and that character, and its SimpleClientUnit script starts;
#  - the unit walks to the host's player, the nearest, and stands within 1.5 of it;
#  - the joined game's script hears the unit's attacks (event 2), never more often than every 3 s
#    (an attack needs the player within reach, where a unit stopping at its edge does not always
#    keep it, so attacks may come further apart);
#  - the host's chat command "/killunits" sets the unit to go: five seconds later the host
#    destroys it and its character, and in both games the client script ends with
#    client_onDestroy and the unit is gone.
# Usage: units_two_games.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb, xdotool
# or xwd is missing, unless CI is set: there a missing tool fails the run.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
# The scripts' prints reach the log in developer mode.
game_flags=-dev

write_save VORLIX_UNIT_SAVE_PATH 'DISABLED_UnitSave.Writes'
pick_port 26900 26999
settle_user host
settle_user client

# Waits until the log holds the line: <log> <pattern> <seconds a quiet machine needs>. Two busy
# cores run the game several times slower: the wait gives it log_deadline seconds.
await() { await_line "$1" "$2"; }
seconds_of() { python3 -c 'import sys; h, m, s = sys.argv[1].split(":"); print(int(h) * 3600 + int(m) * 60 + int(s))' "$1"; }

# ---- The host and its unit ----------------------------------------------------------------------
xdotool mousemove 640 360
start_host 4501 "$work/world.db"
find_host_window
grep -q "Loaded unit 1" "$host_log" || fail "the host did not load the saved unit"
unit_character="$(grep -o 'Created character: id=[0-9]*, .*ownerId=0$' "$host_log" | head -n 1 | sed 's/.*id=\([0-9]*\),.*/\1/')"
[ -n "$unit_character" ] || fail "the host made no character for the unit"
echo "the unit's character on the host: $unit_character"
await "$host_log" "SimpleUnit: on duty" 20 || fail "the unit's host script did not start"
await "$host_log" "SimpleClientUnit 1: created" 20 || fail "the unit's client script did not start on the host"
await "$host_log" "Unit 1 stands" 40 || fail "the unit did not come to a stop"
grep -q "Unit 1 walks toward player" "$host_log" || fail "the unit did not walk toward a player"
stop="$(grep -o 'Unit 1 stands [0-9.]*' "$host_log" | tail -n 1 | awk '{print $4}')"
echo "the unit stands $stop from its target on the host"
above 1.5 "$stop" || fail "the unit stopped $stop from its target, not within 1.5"

# ---- A second game joins ------------------------------------------------------------------------
start_second_display
DISPLAY="$client_display" xdotool mousemove 640 360
join_game 4502
await "$client_log" "Loaded unit 1" 30 || fail "the joined game did not receive the unit"
await "$client_log" "SimpleClientUnit 1: created" 30 || fail "the unit's client script did not start in the joined game"
await "$client_log" "Unit 1 shows as character $unit_character\$" 30 || fail "the joined game did not receive the unit's character"
# The unit stops at the edge of its reach, so a player's slightest move can put off an attack:
# two are awaited, however long apart.
attacked_twice() { [ "$(grep -c "SimpleClientUnit 1: event 2 (attack)" "$client_log")" -ge 2 ]; }
wait_until "two attacks in the joined game's log" attacked_twice || true
python3 - "$client_log" <<'PY' || fail "the joined game heard the unit's attacks too often or too seldom"
import re, sys
times = []
for line in open(sys.argv[1], errors="replace"):
    if "SimpleClientUnit 1: event 2 (attack)" in line:
        h, m, s = line[:8].split(":")
        times.append(int(h) * 3600 + int(m) * 60 + int(s))
gaps = [b - a for a, b in zip(times, times[1:])]
print(f"the joined game heard {len(times)} attacks, {gaps} s apart (log seconds)")
# Three seconds apart at least, read from whole seconds of the log: no gap below 2.
sys.exit(0 if len(times) >= 2 and min(gaps) >= 2 else 1)
PY
if grep -q "SimpleClientUnit 1: event [^2]" "$client_log"; then fail "the joined game heard another unit event"; fi

# ---- The host sets the unit to go ---------------------------------------------------------------
find_host_window
# Return opens the chat's line in the lower left corner; the command is typed once it shows.
shot unchatted
xdotool key Return
shot_until chatting changed_more unchatted chatting 0.002 0 390 720 660 || fail "Return did not open the host's chat line"
xdotool type --delay 60 "/killunits"; sleep 0.5
xdotool key Return
await "$host_log" "Units set to go: 1" 10 || fail "the host's chat command did not set the unit to go"
set_at="$(seconds_of "$(grep 'Units set to go: 1' "$host_log" | head -n 1 | cut -c1-8)")"
await "$host_log" "Destroyed unit 1" 20 || fail "the host did not destroy the unit"
gone_at="$(seconds_of "$(grep 'Destroyed unit 1' "$host_log" | head -n 1 | cut -c1-8)")"
echo "the unit went $((gone_at - set_at)) s after it was set to go"
[ $((gone_at - set_at)) -ge 4 ] || fail "the unit went before its five seconds"
await "$host_log" "SimpleUnit: off duty" 10 || fail "the unit's host script did not end"
await "$host_log" "SimpleClientUnit 1: destroyed" 10 || fail "the host's client script of the unit did not end"
await "$client_log" "SimpleClientUnit 1: destroyed" 20 || fail "the joined game's unit script did not end"
await "$client_log" "Unit 1 is gone" 20 || fail "the joined game kept the unit"
expect_games_running
echo "PASS: the saved unit came back with a character in both games, walked to the host's player, stood within reach, attacked at most every 3 s and went in both games on the host's command"
