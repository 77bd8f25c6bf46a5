#!/usr/bin/env bash
# The front end in the real game program, driven with xdotool under Xvfb on a 1280 x 720 screen:
#  - a new user gets the start screen, then the main menu: its six buttons at the bottom left and
#    the version text under them; Options: Foliage one step up on the graphics page, the master
#    volume dragged lower on the audio page; Exit and Yes end the program and settings.json
#    holds both;
#  - started again, New game, Creative, a typed name, Flat and Create go through the loading
#    screen to hosting a new save of that name;
#  - F10 opens the pause menu over the game and its Exit returns to the main menu;
#  - Load game lists the new save, and clicking it and Load hosts it again;
#  - a friend joins the loaded game, and the host still takes its tools with the digit keys and
#    builds a block with a click;
#  - the option changes are still in settings.json after that second run.
# Usage: menu_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb, xdotool
# or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

pixel() { python3 "$measure" pixel "$work/$1.xwd" "${@:2}"; }
# A point of the screen from fractions of a box: <left> <top> <width> <height> <fx> <fy>.
at() { python3 -c "import sys; l,t,w,h,fx,fy=map(float,sys.argv[1:]); print(int(l+w*fx), int(t+h*fy))" "$@"; }
click() { xdotool mousemove --sync $1 $2; sleep 0.3; xdotool click 1; sleep 0.7; }
# The colour at a point is a button's (lighter than the panels and the sky): <shot> <x> <y>.
is_button() {
  python3 - "$(pixel "$1" "$2" "$3")" <<'PY'
import sys
c = sys.argv[1]
r, g, b = int(c[0:2], 16), int(c[2:4], 16), int(c[4:6], 16)
sys.exit(0 if abs(r - 0x3a) < 24 and abs(g - 0x46) < 24 and abs(b - 0x5c) < 24 else 1)
PY
}

pick_port
# The main menu's button panel: 0.2 x 0.56 of the 16:9 root, at its bottom left.
panel=(0 317 256 403)
button() { at "${panel[@]}" 0.14 "$(python3 -c "print(0.105 + 0.13 * $1)")"; }

# ---- A new user: start screen, then the main menu ----------------------------------------------
xdotool mousemove 1200 100
start_time_marker="$work/first-start"
touch "$start_time_marker"
(cd "$(dirname "$game")" && exec env HOME="$work/host" XDG_DATA_HOME="$work/host/.local/share" \
  VORLIX_USER_ID=4901 "$game" -w -raknet -port "$port") >"$work/host-output.txt" 2>&1 &
host_pid=$!
window="$(timeout 30 xdotool search --sync --onlyvisible --pid "$host_pid" | head -n 1 || true)"
[ -n "$window" ] || fail "no window"
sleep 1
shot start-screen
host_log="$(wait_for_line "$start_time_marker" "Load finished" "$host_pid")" || fail "the menu did not finish loading"
grep -q "Settings file not found" "$host_log" || fail "the user was not new"
# The menu is drawn a while after it has loaded on a busy machine: its picture is taken until it
# shows the six buttons.
# shellcheck disable=SC2046
all_buttons() { for i in 0 1 2 3 4 5; do is_button "$1" $(button "$i") || return 1; done; }
shot_until main-menu all_buttons main-menu || true
# The start screen is its dark panel; the menu shows the sky over most of the picture.
start_colour="$(pixel start-screen 640 600)"
[ "$start_colour" != "$(pixel main-menu 640 600)" ] || fail "the start screen and the menu look alike"
for i in 0 1 2 3 4 5; do
  # shellcheck disable=SC2046
  is_button main-menu $(button "$i") || fail "no main menu button $i: $(pixel main-menu $(button "$i"))"
done
# The version line under the buttons holds lighter text pixels on the dark panel.
python3 "$measure" colour "$work/main-menu.xwd" BFCCD9 10 670 200 700 | awk '{exit !($1 > 20)}' ||
  fail "no version text under the buttons"
grep -q "Menu widget .* is missing\|Could not load '" "$host_log" && fail "a menu layout is incomplete"

# Options: the graphics page first. Foliage (the eighth row) one step up; then the audio tab, and
# the master volume's thumb dragged left from the bar's right end.
frame=(296 239 688 470)
frame_box=(296 239 984 709)
# shellcheck disable=SC2046
click $(button 4)
shot_until options changed_more main-menu options 0.1 "${frame_box[@]}" || fail "the Options button opened no options"
# The menu's scene drifts behind its windows: on a quick machine it never holds still for long,
# so these pictures wait a short while for it and the run goes on.
shot_deadline=20 shot_settled options || true
# shellcheck disable=SC2046
click $(at "${frame[@]}" 0.91 0.393)
shot_until options-foliage changed_more options options-foliage 0.0005 "${frame_box[@]}" || true
click 382 201
shot_until options-audio changed_more options-foliage options-audio 0.05 "${frame_box[@]}" || fail "the audio tab did not open"
shot_deadline=20 shot_settled options-audio || true
xdotool mousemove --sync 940 257; sleep 0.3; xdotool mousedown 1; sleep 0.2
xdotool mousemove --sync 900 257; sleep 0.2; xdotool mousemove --sync 860 257; sleep 0.3; xdotool mouseup 1; sleep 0.5
shot options-volume
# shellcheck disable=SC2046
click $(button 4)

# Exit, then Yes, ends the program.
# shellcheck disable=SC2046
click $(button 5)
click $(at 281 634 307 86 0.26 0.7)
ended() { ! kill -0 "$host_pid" 2>/dev/null; }
wait_until "the program to end after Exit and Yes" ended || fail "Exit and Yes did not end the program"
grep -q "asked to quit" "$host_log" || fail "the program ended without the menu's quit"
end_game "$host_pid" "the program after Exit and Yes"
host_pid=""
settings="$work/host/.local/share/Osterik/Vandrel/User/DefaultUser/settings.json"
# The options as chosen: <file> -> exit 0 when Foliage is 2 and the master volume below 1.
options_kept() {
  python3 - "$1" <<'PY'
import json, sys
values = json.load(open(sys.argv[1]))
sys.exit(0 if values.get("Foliage") == 2 and 0.5 < values.get("MasterVolume", 1) < 1 else 1)
PY
}
options_kept "$settings" || fail "settings.json lacks the option changes: $(cat "$settings")"

# The later runs keep the software renderer quick: the light settings go over the user's own.
python3 - "$settings" <<'PY'
import json, sys
values = json.load(open(sys.argv[1]))
values.update({"ShadowQuality": 0, "ShadowResolution": 0, "SSAO": 0, "FXAA": 0, "DOF": 0, "Bloom": 0,
               "Godrays": 0, "CameraShake": 0})
json.dump(values, open(sys.argv[1], "w"))
PY

# ---- New game: Creative, a name, Flat, Create -> loading screen -> hosting ---------------------
sleep 1
start_menu 4901
window="$(timeout 30 xdotool search --sync --onlyvisible --pid "$host_pid" | head -n 1 || true)"
[ -n "$window" ] || fail "no window"
xdotool windowfocus --sync "$window"
# shellcheck disable=SC2046
click $(button 1)
new=(281 216 717 504)
game_panel=(281 292 717 428)
# shellcheck disable=SC2046
click $(at "${new[@]}" 0.13 0.08)
# The page's name box, dark over the lit ground behind the menu, shows once the page is drawn.
page_drawn() { [ $((16#$(python3 "$measure" pixel "$work/$1.xwd" 560 312 | cut -c3-4))) -lt 64 ]; }
shot_until new-game page_drawn new-game || fail "the new game page did not show"
type_new_world_name "Meadow"
# The flat world is the first tile of the world list.
# shellcheck disable=SC2046
click $(at "${game_panel[@]}" 0.03 0.16 | awk '{print $1 + 45, $2 + 43}')
shot new-game-filled
# shellcheck disable=SC2046
click $(at "${game_panel[@]}" 0.86 0.87)
sleep 0.3
shot loading
wait_count "Hosting .*/Save/Meadow.db" 1 || fail "Create did not host the new save"
wait_count "Load finished" 2 || fail "the new game did not finish loading"
[ -f "$work/host/.local/share/Osterik/Vandrel/User/DefaultUser/Save/Meadow.db" ] || fail "no save file Meadow.db"
grep -q "Loading Game\.\.\." "$host_log" || fail "no loading screen for the play state"
wait_count "Showing welcome message" 1 || fail "the new game showed no welcome window"
shot_settled playing || fail "the new game's picture did not settle"
# A new world greets the player with its welcome window, which holds the pointer: its Close
# button (140 x 40 at (250, 240) in the centred 640 x 300 panel) puts it away.
click 640 470

# ---- F10 and Exit: back to the menu ------------------------------------------------------------
shot_settled welcomed || fail "the picture did not settle after the welcome window"
xdotool key F10
shot_until pause-menu changed_more welcomed pause-menu 0.05 512 216 768 504 || fail "F10 showed no pause menu"
pause=(512 216 256 288)
# shellcheck disable=SC2046
click $(at "${pause[@]}" 0.5 0.84)
wait_count "the player chose to exit" 1 || fail "the pause menu's Exit did not leave the game"
wait_count "Load finished" 3 || fail "the menu did not load again"
# shellcheck disable=SC2046
shot_until menu-again is_button menu-again $(button 0) || fail "the main menu is not back"
shot_deadline=20 shot_settled menu-again || true

# ---- Load game lists the save and hosts it -----------------------------------------------------
# shellcheck disable=SC2046
click $(button 0)
load=(281 216 717 504)
shot_until load-game changed_more menu-again load-game 0.1 281 216 998 720 || fail "Load game showed no save list"
shot_deadline=20 shot_settled load-game || true
# The first row of the save list.
# shellcheck disable=SC2046
click $(at "${load[@]}" 0.3 0.075)
shot load-game-selected
# shellcheck disable=SC2046
click $(at "${load[@]}" 0.03 0.8 | awk '{print $1 + 0.85 * 674, $2 + 0.4 * 80}')
wait_count "Hosting .*/Save/Meadow.db" 2 || fail "Load did not host the listed save"
wait_count "Load finished" 4 || fail "the loaded game did not finish loading"
kill -0 "$host_pid" 2>/dev/null || fail "the game ended"

# ---- A friend joins the loaded game; the host still takes its tools and builds ------------------
# The host's hotbar and carry slot were made while the new world loaded: the save holds them, so
# the joining player's containers get ids of their own and the host's quickbar stays its own.
start_second_display
join_game 4902
xdotool windowfocus --sync "$window"
# Keys 2 and 1 hold tools (the first is in the hand since the load): each tap equips one.
take_tool 2 || fail "after the friend joined, key 2 did not take the tool of the host's quickbar"
take_tool 1 || fail "after the friend joined, key 1 did not take the tool of the host's quickbar"
# Key 3 holds a block: aimed at the ground ahead, a quick click builds it where its ghost shows,
# and the joined game is sent the new body.
xdotool key 3
xdotool mousemove_relative -- 0 250
shot_settled ghost 0.005 || true
bodies_sent() { grep -c "Updates: C [0-9]* Body:" "$client_log" || true; }
before="$(bodies_sent)"
xdotool click 1
built() { [ "$(bodies_sent)" -gt "$before" ]; }
wait_until "a new body in the joined game's log" built || fail "after the friend joined, the host's click built no block"
expect_games_running
kill -TERM "$host_pid"
wait_until "the game to end on TERM" ended || fail "the game did not end on TERM"
options_kept "$settings" || fail "the option changes did not survive the restart: $(cat "$settings")"
echo "PASS: the main menu, the options kept over a restart, a new game, the pause menu's exit, loading the save, and tools and building after a friend joined it"
