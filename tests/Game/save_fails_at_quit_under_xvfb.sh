#!/usr/bin/env bash
# Leaving a hosted game whose save cannot be written, in the real game program under Xvfb, as the
# player does it:
#  - another program holds the save file and a block is built: the background save fails and its
#    pop-up shows; OK closes it;
#  - the window is asked to close: the game stays and asks, dimming the picture; No keeps it going;
#  - Alt+F4: the game asks again; Yes ends it.
# Usage: save_fails_at_quit_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when
# Xvfb, xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
here="$(dirname "$(realpath "$0")")"
source "$here/../support/game_run.sh"
game_run_setup "$@"

pick_port
settle_user host
start_host 4201 RANDOM
find_host_window
alive() { kill -0 "$host_pid" 2>/dev/null; }
# The question's panel is 520 x 220, centred: Yes at (120, 168) inside, No at (280, 168); the
# message's panel is 520 x 260, centred, with OK at (200, 208); each button 120 x 36.
panel_button() { click_at $((380 + $1 + 60)) $((250 + 168 + 18)); }
message_ok() { click_at $((380 + 200 + 60)) $((230 + 208 + 18)); }
click_at() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.5; xdotool click 1; }
# The pop-up's dim: most of the picture below its panel darker than in <before>: <before> <shot>.
dimmed_from() { above "$(field "$(python3 "$measure" brightened "$work/$1.xwd" "$work/$2.xwd" 0 480 1280 720)" 2)" 0.8; }
lit_from() { above "$(field "$(python3 "$measure" brightened "$work/$1.xwd" "$work/$2.xwd" 0 480 1280 720)" 1)" 0.8; }

# The welcome window's Close.
xdotool mousemove --window "$window" 640 470; sleep 0.5
xdotool click 1
shot_settled start || fail "the play screen did not settle after the welcome window"

hold_the_save
# A plank block on the ground ahead: a change the save must write.
xdotool key 3
xdotool mousemove_relative -- 0 250
sleep 1
xdotool click 1
await_line "$host_log" "ERROR.*Error code" || fail "the held save file did not make the save fail"
shot_until failed dimmed_from start failed || fail "no pop-up showed the failed save"
message_ok
shot_until played lit_from failed played || fail "OK did not close the failed save's pop-up"

# ---- The window closed: the game asks and stays; No goes on playing ----------------------------
python3 "$here/../Editor/close_window.py" "$window" || fail "the window could not be asked to close"
await_line "$host_log" "Leaving waits for the player: the game could not be saved" ||
  fail "closing the window with a save that fails asked nothing"
shot_until asked dimmed_from played asked || fail "the question did not show"
alive || fail "the game ended when its window was closed with a save that fails"
panel_button 280
await_line "$host_log" "Staying in the game: the player chose not to leave unsaved" || fail "No was not taken"
shot_until stayed lit_from asked stayed || fail "No did not put the question away"
alive || fail "the game ended after No"
grep -q "Quitting" "$host_log" && fail "the game began to quit though the player stayed"

# ---- Alt+F4: asked again; Yes leaves without the save ------------------------------------------
xdotool key --window "$window" alt+F4
asked_twice() { [ "$(count "Leaving waits for the player")" -ge 2 ]; }
wait_until "a second question" asked_twice || fail "Alt+F4 asked nothing"
shot_until askedAgain dimmed_from stayed askedAgain || fail "the second question did not show"
alive || fail "Alt+F4 ended the game without asking"
panel_button 120
for _ in $(seq 1 120); do alive || break; sleep 0.5; done
alive && fail "Yes did not end the game"
grep -q "Leaving without saving: the player chose to" "$host_log" || fail "the log does not say the player left unsaved"
grep -q "Quitting: the .* asked to quit" "$host_log" || fail "the log does not say how the game ended"
wait "$host_pid" || fail "the game ended with code $?"
host_pid=""
echo "PASS: a save that failed was asked about when the window closed (No stayed) and on Alt+F4 (Yes left)"
