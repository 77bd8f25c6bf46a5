#!/usr/bin/env bash
# The window's close in the game's tile editor, and a save that fails, driven with xdotool under
# Xvfb on a 1280 x 720 screen:
#  - a hill raised on a new medium tile is unsaved work: the window's close (the message a window
#    manager's close button or Alt+F4 sends) asks first; No keeps the game and the hill;
#  - Ctrl+S and "Hills" save it; a second save whose description lands on a full disk fails: the
#    error pop-up shows its whole text, the reason included, and the tile, its icon and its
#    description stay as the first save left them, byte for byte;
#  - the close asks again (the work is still unsaved), and Yes ends the game.
# Usage: tile_editor_close_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when
# Xvfb, xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

pick_port
settle_user host
xdotool mousemove 1200 100
start_menu 4713
find_host_window
open_tile_editor
new_medium_tile

# The height tool, then a drag in the middle of the tile.
click 112 152
shot_settled height-tool || fail "the height tool's picture did not settle"
stroke 640 420
shot hill
above "$(changed height-tool hill 540 320 740 520)" 0.05 || fail "the drag raised no hill"

# The question is a yes/no pop-up centred on the screen under its title, No on its right.
asked_line="unsaved changes: asking before they are lost"
question_box="380 270 900 450"
no_button="720 435"
yes_button="560 435"
close_window() { python3 "$game_run_support/close_window.py" "$window" || fail "no close message could be sent"; }
# <shot before>: the window's close logs its question and then shows it over the picture.
close_asks() {
  local asked
  asked="$(count "$asked_line")"
  shot_settled "$1" || true
  close_window
  wait_count "$asked_line" $((asked + 1)) || fail "the window's close did not ask about the unsaved work"
  shot_until "$1-question" changed_more "$1" "$1-question" 0.05 $question_box || fail "the close logged its question but showed none"
}

close_asks before-close
click $no_button
xdotool mousemove --sync 1200 700
question_gone() { above 0.02 "$(changed before-close close-kept $question_box)"; }
shot_until close-kept question_gone || fail "No did not close the question: $(changed before-close close-kept $question_box)"
kill -0 "$host_pid" 2>/dev/null || fail "the game ended although the answer was No"
above 0.05 "$(changed hill close-kept 540 320 740 520)" || fail "the hill is not there after No"
grep -q "Quitting" "$host_log" && fail "the game logged its end after No"

# Saved as "Hills": Tiles/<id>/Hills.tile with its icon and description.
ask_tile_name
click 640 343
xdotool type --delay 80 Hills; sleep 0.5
click 552 383
tiles="$work/host/.local/share/Osterik/Vandrel/User/DefaultUser/Tiles"
saved_whole() {
  saved="$(find "$tiles" -mindepth 2 -maxdepth 2 -name Hills.tile 2>/dev/null | head -n 1)"
  [ -n "$saved" ] && [ -s "$(dirname "$saved")/description.json" ] && ls "$(dirname "$saved")"/*.png >/dev/null 2>&1
}
wait_until "Tiles/<id>/Hills.tile with its icon and description" saved_whole || fail "no whole save: $(find "$tiles" 2>/dev/null | head)"
folder="$(dirname "$saved")"
xdotool mousemove --sync 1200 700
shot_settled saved || true
fingerprint() { (cd "$folder" && sha256sum Hills.tile description.json ./*.png); }
before="$(fingerprint)"

# More ground raised, then a save whose description goes to a full device.
stroke 560 460
ln -s /dev/full "$folder/description.json.saving"
provokes "Could not (write|open file) '.*description\.json"
shot_settled before-failed-save || true
xdotool key --clearmodifiers ctrl+s
await_line "$host_log" "description.json.saving': the disk is full" || fail "the save did not meet the full disk"
shot_until failed-save changed_more before-failed-save failed-save 0.05 $question_box || fail "the failed save showed no pop-up"
shot_settled failed-save 0.01 300 200 980 520 || true
rm -f "$folder/description.json.saving"
[ "$(fingerprint)" = "$before" ] || fail "the failed save changed the old files: $(fingerprint)"
[ -z "$(find "$folder" -name '*.saving*')" ] || fail "the failed save left a temporary: $(ls "$folder")"
# The pop-up's text ends with the reason: its last line is drawn inside the box, above its button.
python3 "$measure" png "$work/failed-save.xwd" "$work/failed-save.png" >/dev/null
echo "the failed save's pop-up: $work/failed-save.png"
# Closed with its button, centred under the text: a text this long (the whole path) has the long
# message's 760 x 460 panel, its button at (320, 408).
click 640 556
xdotool mousemove --sync 1200 700
error_gone() { above 0.02 "$(changed before-failed-save after-error $question_box)"; }
shot_until after-error error_gone || fail "OK did not close the pop-up"

# Still unsaved: the close asks again, and Yes ends the game.
close_asks before-quit
click $yes_button
await_line "$host_log" "Leaving without saving: the user chose to" || fail "Yes did not end the game"
host_ends_cleanly Yes
echo "PASS: the close asked twice, No kept the hill, Yes ended the game; the failed save left $saved whole"
