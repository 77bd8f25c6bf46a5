#!/usr/bin/env bash
# The window's close in the world builder with an unsaved placement, driven with xdotool under
# Xvfb on a 1280 x 720 screen:
#  - a game tile placed from the main menu's Create terrain / World builder is unsaved work: the
#    window's close (the message a window manager's close button sends) asks first;
#  - No keeps the game, the world builder and the placed tile;
#  - Alt+F4 asks again, and Yes ends the game with code 0.
# Usage: world_builder_close_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when
# Xvfb, xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

pick_port
settle_user host
start_menu 4961
find_host_window
sleep 1
# Main menu: Create terrain is the third button of the panel at the root's bottom left; the
# Create terrain panel beside it has World builder on top.
click $(at 0 317 256 403 0.5 0.365)
click 434 614
wait_count "Loading WorldBuilder" 1 || fail "the world builder was not loaded"
wait_count "Load finished" 2 || fail "the world builder's load did not finish"

# The first game tile of the list (rows from (5, 97)), placed in the middle of the editor window;
# its terrain changes the ground where it went.
xdotool mousemove --sync 1200 700
shot_settled empty || true
click 128 129
click 700 400
xdotool mousemove --sync 1200 700
tile_spot="680 370 720 410"
placed() { changed_more empty "$1" 0.5 $tile_spot; }
shot_until placed placed placed || fail "the placed tile's terrain is not drawn: $(changes empty placed $tile_spot)"
shot_settled placed || true

# The question is a yes/no pop-up centred on the screen, its two lines above Yes and No.
asked_line="unsaved changes: asking before they are lost"
question_box="380 270 900 450"
no_button="720 435"
yes_button="560 435"
# <shot before> <how>: the way out logs its question and then shows it over the picture.
asks() {
  local asked
  asked="$(count "$asked_line")"
  "${@:2}"
  wait_count "$asked_line" $((asked + 1)) || fail "$2 did not ask about the unsaved placement"
  shot_until "$1-question" changed_more "$1" "$1-question" 0.05 $question_box || fail "$2 logged its question but showed none"
}
close_window() { python3 "$game_run_support/close_window.py" "$window" || fail "no close message could be sent"; }
alt_f4() { xdotool key --clearmodifiers alt+F4; }

asks placed close_window
click $no_button
xdotool mousemove --sync 1200 700
question_gone() { above 0.02 "$(changed placed kept $question_box)"; }
shot_until kept question_gone || fail "No did not close the question: $(changed placed kept $question_box)"
kill -0 "$host_pid" 2>/dev/null || fail "the game ended although the answer was No"
grep -q "Quitting" "$host_log" && fail "the game logged its end after No"
placed kept || fail "the placed tile is gone after No: $(changes empty kept $tile_spot)"
[ "$(count "Loading WorldBuilder")" = 1 ] || fail "the world builder was left after No"

asks kept alt_f4
click $yes_button
await_line "$host_log" "Leaving without saving: the user chose to" || fail "Yes was not taken"
host_ends_cleanly Yes
echo "PASS: the close asked, No kept the placed tile, Alt+F4 asked again and Yes ended the game"
