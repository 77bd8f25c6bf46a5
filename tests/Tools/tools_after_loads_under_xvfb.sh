#!/usr/bin/env bash
# The host's tools over several loads of one save, in the real game program under Xvfb, the way a
# player gets there:
#  - from the main menu a new Flat creative world; a friend joins it on a display of its own, then
#    leaves, then the host leaves through the pause menu (both players' rows are in the save);
#  - the host loads the save alone from Load game and leaves again, then loads it a second time;
#  - after each load the host takes the lift (key 9), the connect tool (key 0) and the sledgehammer
#    (key 2): each comes into the hand, and the host's server refuses none of them;
#  - after the second load the host uses them: the lift is placed on the ground ahead, the
#    sledgehammer swings, and the connect tool takes a switch built from the inventory as its
#    source.
# Clicks and key strokes are quick, a press and its release between two frames, as a player's.
# Usage: tools_after_loads_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when
# Xvfb, xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
mask_quickbar

pick_port 27100 27199
# A fast mouse turns a quarter in 250 pixels: 0.36 degrees a pixel.
settle_user host '"MouseSpeed": 2.0'
settle_user client '"MouseSpeed": 2.0'
refusal="refused: the player does not have item"

# ---- A new world: the host, a friend who joins and leaves, then the host leaves ---------------
xdotool mousemove 640 360
start_menu 4941
find_host_window
new_world Sheds 1
shot arrived
# Out of the spawn point, where the joining player appears.
xdotool keydown a; sleep 0.5; xdotool keyup a
start_second_display
join_game 4942
wait_count "Created player" 2 || fail "the friend's join made no player"
end_game "$client_pid" "the joined game"
client_pid=""
wait_count "Player left: " 1 || fail "the host did not see the friend leave"
xdotool windowfocus --sync "$window"

# The pause menu's Exit: back to the main menu, the save written.
exits=0
leave_to_menu() {
  exits=$((exits + 1))
  shot_settled before_pause || true
  xdotool key F10
  shot_until pause_menu changed_more before_pause pause_menu 0.05 512 216 768 504 || fail "F10 showed no pause menu"
  # shellcheck disable=SC2046
  click $(at 512 216 256 288 0.5 0.84)
  wait_count "the player chose to exit" "$exits" || fail "the pause menu's Exit did not leave the game"
  wait_count "Load finished" $((2 * exits + 1)) || fail "the menu did not load again"
}
# Load game, its first row (the one save) and Load: the save hosted again, alone.
loads=0
load_save() {
  loads=$((loads + 1))
  local list=(281 216 717 504)
  shot_deadline=30 shot_settled menu_again || true
  # shellcheck disable=SC2046
  click $(at 0 317 256 403 0.14 0.105)
  shot_until load_list changed_more menu_again load_list 0.1 281 216 998 720 || fail "Load game showed no save list"
  shot_deadline=20 shot_settled load_list || true
  # shellcheck disable=SC2046
  click $(at "${list[@]}" 0.3 0.075)
  # shellcheck disable=SC2046
  click $(at "${list[@]}" 0.03 0.8 | awk '{print $1 + 0.85 * 674, $2 + 0.4 * 80}')
  wait_count "Hosting .*/Save/Sheds.db" $((loads + 1)) || fail "Load did not host the save (load $loads)"
  wait_count "Load finished" $((2 * exits + 2)) || fail "the loaded save did not finish loading (load $loads)"
  xdotool mousemove 640 360
  shot_settled loaded || true
}
# A tool of the quickbar into the host's hand: <key> <what>. The host's server answers the request
# either way; a refusal fails at once.
take_own_tool() {
  local equipped refused
  equipped="$(count "state=equip")" refused="$(count "$refusal")"
  xdotool key "$1"
  answered() { [ "$(count "state=equip")" -gt "$equipped" ] || [ "$(count "$refusal")" -gt "$refused" ]; }
  wait_until "the answer to key $1" answered || fail "key $1 took no tool after load $loads"
  [ "$(count "$refusal")" -eq "$refused" ] || fail "after load $loads the host's $2 (key $1) was refused: $(grep "$refusal" "$host_log" | tail -n 1)"
}
tools_in_hand() {
  take_own_tool 9 "lift"
  take_own_tool 0 "connect tool"
  take_own_tool 2 "sledgehammer"
  take_tool 1 || fail "the host did not take the handbook back after load $loads"
  echo "load $loads: the lift, the connect tool and the sledgehammer came into the host's hand"
}
leave_to_menu

# ---- Alone, twice ------------------------------------------------------------------------------
load_save
tools_in_hand
leave_to_menu
load_save
tools_in_hand

# ---- The tools at work ----------------------------------------------------------------------------
# <shot>: something new by the cross-hair against the shot taken with the handbook, which draws no
# preview of its own.
aim_box=(560 280 720 440)
preview_shown() {
  shot_until "preview_$1" changed_more "$1" "preview_$1" 0.005 "${aim_box[@]}" || fail "no preview of $2 by the cross-hair"
}
# The lift: 60 mouse steps below level, the ground a little ahead, where a click places it. A
# loaded game may start looking anywhere from straight up to straight down (the pointer's way from
# the Load button to the middle of the window can turn the view a quarter or more), so the view
# goes down as far as it turns first, a quarter turn (250 steps) below level, with steps enough for
# a half turn from straight up, and comes back up 190 steps from there.
look 0 600
look 0 -190
shot_settled ground || true
take_own_tool 9 "lift"
preview_shown ground "the lift"
xdotool click 1
shot_until lift_placed changed_more "preview_ground" lift_placed 0.02 "${aim_box[@]}" || fail "the lift was not placed"
take_tool 1 || fail "the host did not take the handbook"

# The sledgehammer swings at the air. It swings once it is armed, a moment after it came into the
# hand: a click before that does nothing, and the player clicks again.
take_own_tool 2 "sledgehammer"
swings="$(count "state=sledgehammer_attack")"
swung() { xdotool click 1; sleep 1; [ "$(count "state=sledgehammer_attack")" -gt "$swings" ]; }
wait_until "a swing of the sledgehammer" swung || fail "the sledgehammer did not swing"

# The connect tool: the switch (the inventory's "lever") onto quickbar cell 4, built on the ground
# to the right of the lift, and the tool pressed on its connection point, which shows in the tool's
# colour (hue 266) while the tool is in hand.
take_tool 1 || fail "the host did not take the handbook"
xdotool key i; sleep 2
take lever 4
xdotool mousemove 640 360; sleep 0.5
xdotool key i; sleep 2
look 250 0
shot_settled switch_ground || true
put_away="$(count "state=unequip")"
xdotool key 5
wait_count "state=unequip" $((put_away + 1)) || fail "the handbook was not put away for the switch"
preview_shown switch_ground "the switch"
xdotool click 1
shot_until switch_built changed_more "preview_switch_ground" switch_built 0.02 "${aim_box[@]}" || fail "the switch was not built"
take_own_tool 0 "connect tool"
switch_point() { hue "$1" 266 0 40 1280 590; }
shot_until connect_aimed hue_more connect_aimed 266 40 0 40 1280 590 ||
  fail "the connect tool did not show the switch's connection point"
point="$(switch_point connect_aimed)"
# A mouse step turns the view by about five pixels at the middle of the picture.
xdotool mousemove_relative -- "$(calc "round(($(field "$point" 2) - 640) / 5.2)")" "$(calc "round(($(field "$point" 3) - 360) / 5.2)")"
sleep 1
xdotool mousedown 1
await_line "$host_log" "state=use_idle" || { xdotool mouseup 1; fail "the connect tool did not take the switch as its source"; }
xdotool mouseup 1

grep -q "$refusal" "$host_log" && fail "the host's server refused a held item: $(grep "$refusal" "$host_log" | head -n 1)"
expect_games_running
echo "PASS: after a friend's join and two loads alone the host took the lift, the connect tool and the sledgehammer with the digit keys, placed the lift, swung the sledgehammer and took a switch with the connect tool, with no refusal"
