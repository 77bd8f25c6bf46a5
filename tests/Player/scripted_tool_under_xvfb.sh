#!/usr/bin/env bash
# A scripted tool and a scripted part's area trigger in the real game program, with a joined game.
# The tests program writes a save in which the host's hotbar holds the pellet launcher (key 6) and
# a practice target stands 6 m ahead at eye height; a second game joins on a display of its own.
# The host takes the launcher and fires once: its script swings the tool's animation, plays a
# puff and a sound and fires a pellet, which hits the target in both games (the target's client
# script counts the hit in each). Then the host walks up to the post, stands and walks back: the
# target's area trigger reports the character coming up, standing by and going away.
# Usage: scripted_tool_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
# The scripts' prints reach the log in developer mode.
game_flags=-dev

write_save VORLIX_SCRIPTED_TOOL_SAVE_PATH 'DISABLED_ScriptedToolSave.Writes'
pick_port 27000 27099
settle_user host
settle_user client

xdotool mousemove 640 360
start_host 4601 "$work/world.db"
find_host_window
sleep 2
start_second_display
DISPLAY="$client_display" xdotool mousemove 640 360
join_game 4602

# ---- The shot ------------------------------------------------------------------------------------
find_host_window
xdotool key 6
await_line "$host_log" "PelletLauncher equipped" || fail "the host did not take the pellet launcher"
# A click while the launcher is still being raised may go unanswered: the host clicks again every
# 10 s until it fires.
for _ in $(seq 1 12); do xdotool click 1; await_line "$host_log" "PelletLauncher shot 1" 10 2>/dev/null && break; done
await_line "$host_log" "PelletLauncher shot 1" 1 || fail "the pellet launcher did not fire after 12 clicks, 10 s apart"
await_line "$host_log" "Target: hit 1" || fail "the host's pellet did not hit the target"
await_line "$client_log" "Target: hit 1" || fail "the joined game did not see the pellet hit the target"
# The script's animation, puff and sound calls went through without a complaint.
if grep -i "error\|warning" "$host_log" | grep -q "pellet_launcher\|Projectile - HitDefault\|Sledgehammer - Swing"; then
  fail "the launcher's script, its effect or its sound reported a problem"
fi
# Neither game found the pellet's mesh missing when the shot came to be drawn.
if grep -h "Projectile mesh" "$host_log" "$client_log"; then fail "a projectile mesh did not load"; fi
echo "the pellet hit the target in both games"

# ---- The walk up to the post and back -------------------------------------------------------------
# W is held until the trigger reports the host (a busy machine runs fewer ticks in a second).
logged() { grep -q -- "$1" "$host_log"; }
hold_until w 120 logged "Target: 1 came up" || fail "the target did not notice the host coming up"
# The trigger reports a stay at its own pace of ticks: two of them.
wait_count "Target: 1 standing by" 2 || fail "the target did not notice the host standing by"
grep -q "Target: 1 went away" "$host_log" && fail "the target noticed the host leave while it stood"
hold_until s 120 logged "Target: 1 went away" || fail "the target did not notice the host going away"
expect_games_running
echo "PASS: the scripted tool fired a pellet that hit the target in both games, and the target's trigger saw the host come, stay and go"
