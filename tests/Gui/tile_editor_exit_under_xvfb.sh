#!/usr/bin/env bash
# One question for one way out in the game's tile editor, driven with xdotool under Xvfb on a
# 1280 x 720 screen:
#  - a hill raised on a new medium tile is unsaved work: Exit asks;
#  - the window's close while that question shows asks nothing more;
#  - Yes, once, goes back to the main menu, and no question shows over it;
#  - Create terrain and Tile builder open the editor again, and it stays: a new tile is made in
#    it, and the game has not begun to quit;
#  - the window's close, with nothing unsaved, then ends the game.
# Usage: tile_editor_exit_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when
# Xvfb, xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

pick_port
settle_user host
xdotool mousemove 1200 100
start_menu 4717
find_host_window
open_tile_editor
new_medium_tile

# The height tool, then a drag in the middle of the tile.
click 112 152
shot_settled height-tool || fail "the height tool's picture did not settle"
stroke 640 420
shot hill
above "$(changed height-tool hill 540 320 740 520)" 0.05 || fail "the drag raised no hill"

asked_line="unsaved changes: asking before they are lost"
question_box="380 270 900 450"
yes_button="560 435"
close_window() { python3 "$game_run_support/close_window.py" "$window" || fail "no close message could be sent"; }

# Exit asks.
shot_settled before-exit || true
click 682 16
wait_count "$asked_line" 1 || fail "Exit did not ask about the unsaved work"
shot_until exit-question changed_more before-exit exit-question 0.05 $question_box || fail "Exit logged its question but showed none"

# The window's close while the question shows: the one guard knows it asks already.
close_window
await_line "$host_log" "already asks about its unsaved work: nothing more is asked" ||
  fail "the window's close while Exit's question showed was not taken by the same guard"
[ "$(count "$asked_line")" = 1 ] || fail "the close asked a second question: $(grep -- "$asked_line" "$host_log")"

# Yes, once: back to the main menu, with no question over it.
menus="$(count "Loading Menu...")"
loads="$(count "Load finished")"
click $yes_button
await_line "$host_log" "Leaving without saving: the user chose to" || fail "Yes was not taken"
wait_count "Loading Menu..." $((menus + 1)) || fail "Yes did not go back to the main menu"
wait_count "Load finished" $((loads + 1)) || fail "the main menu did not finish loading"
xdotool mousemove --sync 1200 700
[ "$(count "$asked_line")" = 1 ] || fail "a second question showed over the menu"
kill -0 "$host_pid" 2>/dev/null || fail "the game ended after Yes"
grep -q "Quitting" "$host_log" && fail "the game began to quit after Exit's Yes"

# The tile builder again: it opens and stays, and a new tile can be made in it.
open_tile_editor
new_medium_tile
kill -0 "$host_pid" 2>/dev/null || fail "the game ended when the tile builder was entered again"
grep -q "Quitting" "$host_log" && fail "entering the tile builder again quit the game: $(grep Quitting "$host_log")"

# Nothing unsaved: the close ends the game at once.
close_window
host_ends_cleanly "the window's close"
grep -q "Quitting: the window was closed" "$host_log" || fail "the game did not end through the window's close"
echo "PASS: Exit asked once, the close while it showed asked nothing more, Yes left once, and the tile builder stayed when entered again"
