#!/usr/bin/env bash
# The in-game GUI in the real game program. Under Xvfb the game hosts a new world with the setting
# "DevConsole" on, and xdotool drives it:
#  - the developer console shows in the top left corner from the start;
#  - another program holds the save file, and a block is built: the background save fails, its
#    error line shows red in the console, and its pop-up dims the picture with the message panel
#    in the middle;
#  - the window is made smaller: the pop-up is still there, centred in the new size;
#  - a click on its button, where the button sits in the new size, closes it and the picture
#    brightens again.
# Usage: popups_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb, xdotool
# or xwd is missing, unless CI is set: there a missing tool fails the run. VORLIX_SHOTS=<folder>
# keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

pick_port
settle_user host '"DevConsole": 1'
user="$work/host/.local/share/Osterik/Vandrel/User/DefaultUser"
xdotool mousemove 640 360
start_host 4201 RANDOM
find_host_window
sleep 2

# Red pixels (the console's error colour) in a box.
red() { field "$(hue "$1" 0 "${@:2}")" 1; }

# A new world greets the player with its welcome window: Close (the 640 x 300 panel centred, the
# button 140 x 40 at (250, 240) inside it) puts it away.
xdotool mousemove --window "$window" 640 470; sleep 0.5
xdotool click 1

# ---- The console is on from the setting --------------------------------------------------------
shot_settled start || fail "the play screen did not settle after the welcome window"
console_red_before="$(red start 0 0 960 440)"
grep -q "DevConsole" "$user/settings.json" || fail "the settings lost the console's setting"

# ---- The save fails while another program holds the file --------------------------------------
hold_the_save
# Build a plank block on the ground ahead: a change the save must write.
xdotool key 3
xdotool mousemove_relative -- 0 250
# The block's ghost shows before the click builds it.
shot_until ghost changed_more start ghost 0.01 0 0 1280 590 || true
xdotool click 1
await_line "$host_log" "ERROR.*Error code" || fail "the held save file did not make the save fail"
# <shot>: the pop-up dims the view below its panel, and the console shows the error in red.
dimmed() { above "$(field "$(python3 "$measure" brightened "$work/start.xwd" "$work/$1.xwd" 0 480 1280 720)" 2)" 0.8 && above "$(red "$1" 0 0 960 440)" "$console_red_before"; }
shot_until failed dimmed failed || true
console_red="$(red failed 0 0 960 440)"
echo "the console: $console_red red pixels after the failed save, $console_red_before before"
# The dim over the whole view: outside the panel nearly everything is darker than before.
dim="$(python3 "$measure" brightened "$work/start.xwd" "$work/failed.xwd" 0 480 1280 720)"
echo "the pop-up's dim below the panel: $(field "$dim" 2) of the pixels darker"
above "$(field "$dim" 2)" 0.8 || fail "no pop-up dimmed the picture after the failed save"
# The console's error line is drawn red (the console is under the pop-up's dim, so only in the
# part of it that the panel does not cover, and darker).
above "$console_red" "$console_red_before" || fail "the console did not show the save's error line"

# ---- A smaller window keeps the pop-up ---------------------------------------------------------
xdotool windowsize "$window" 1024 600
shot_settled resized || fail "the resized window did not settle"
# The message panel is 520 x 260, centred; its button 120 x 36 at (200, 208) inside it.
bx=$(( (1024 - 520) / 2 + 260 ))
by=$(( (600 - 260) / 2 + 226 ))
xdotool mousemove --window "$window" "$bx" "$by"; sleep 0.5
xdotool click 1
lit_again() { above "$(field "$(python3 "$measure" brightened "$work/resized.xwd" "$work/closed.xwd" 0 420 1024 600)" 1)" 0.8; }
shot_until closed lit_again || true
light="$(python3 "$measure" brightened "$work/resized.xwd" "$work/closed.xwd" 0 420 1024 600)"
echo "after the click: $(field "$light" 1) of the pixels below the panel brighter"
above "$(field "$light" 1)" 0.8 || fail "the pop-up was gone after the resize or the click on its button did not close it"
panel="$(changes resized closed 252 190 772 410)"
above "$(field "$panel" 1)" 0.5 || fail "the resized pop-up's panel was not in the middle of the smaller window"

expect_games_running
echo "PASS: the console showed the log, a failed background save showed its pop-up, which a resize kept and a click on its button closed"
