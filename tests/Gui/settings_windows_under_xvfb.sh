#!/usr/bin/env bash
# A part's settings window and the HUD's prompt in the real game program. Under Xvfb the game
# hosts a save (written by the tests program) with a logic gate on a post straight ahead of the
# spawn point and, beside it, a timer and a seat wired to an engine; the host steps aside and a
# second game joins on a display of its own, at the spawn point, looking at the gate. xdotool
# drives the joined game:
#  - aimed at the gate, the HUD shows the yellow interaction icon in the middle and the line below
#    it; looking up at the sky, neither;
#  - the use key opens the gate's window with "And" marked; a click on "Nor" marks "Nor", and the
#    host's gate switches to mode 4 (its log says so).
# Usage: settings_windows_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when
# Xvfb, xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

cx() { DISPLAY="$client_display" xdotool "$@"; }
# The host's log has the line.
logged() { await_line "$host_log" "$1"; }
# "<pixels> <centre x> <centre y>" of the strongly coloured pixels near a hue in a box of a shot.
yellow() { hue "$1" 55 "${@:2}"; }
orange() { hue "$1" 30 "${@:2}"; }
# The share of near-white pixels (the prompt's text) in a box.
white() { python3 "$measure" white "$work/$1.xwd" "${@:2}"; }

write_save VORLIX_SETTINGS_WINDOW_SAVE_PATH 'DISABLED_SettingsWindowSave.Writes'
# shellcheck disable=SC2086
pick_port ${VORLIX_SETTINGS_WINDOW_PORTS:-26400 26499}
settle_user host
settle_user client

xdotool mousemove 640 360
start_host 4801 "$work/world.db"
find_host_window
# The host steps to the left, out of the joining player's way.
shot_settled host_spawn || true
step_aside a 3 host_spawn

start_second_display
cx mousemove 640 360
join_game 4802
find_client_window

# The middle of the screen, where the icon is (64 pixels at a 1920-wide frame, 43 here), and the
# line below it, white over the gate's bottom edge and the post.
icon=(600 320 680 400)
line=(540 405 740 440)

# ---- The HUD's prompt at the gate ----------------------------------------------------------------
# <shot>: the icon and its line show in the middle; none of them.
prompted() { above "$(field "$(yellow "$1" "${icon[@]}")" 1)" 200 && above "$(white "$1" "${line[@]}")" 0.01; }
unprompted() { above 20 "$(field "$(yellow "$1" "${icon[@]}")" 1)" && above 0.002 "$(white "$1" "${line[@]}")"; }
# The joined game draws its world and HUD in late on a loaded machine: each picture is taken
# until it shows what is checked, or the deadline has passed.
shot_until --client aimed prompted aimed || true
at_gate="$(yellow aimed "${icon[@]}")"
echo "aimed at the gate: $(field "$at_gate" 1) yellow pixels in the middle"
cx mousemove_relative -- 0 -400
shot_until --client sky unprompted sky || true
at_sky="$(yellow sky "${icon[@]}")"
echo "looking up: $(field "$at_sky" 1) yellow pixels in the middle"
text_at_gate="$(white aimed "${line[@]}")"
text_at_sky="$(white sky "${line[@]}")"
echo "the prompt's line: $text_at_gate of its boxes white at the gate, $text_at_sky at the sky"
above "$(field "$at_gate" 1)" 200 || fail "aimed at the gate, the HUD shows no interaction icon"
above 20 "$(field "$at_sky" 1)" || fail "looking at the sky, the HUD still shows an interaction icon"
above "$text_at_gate" 0.01 || fail "aimed at the gate, the HUD shows no line under the icon"
above 0.002 "$text_at_sky" || fail "looking at the sky, the prompt's line is still shown"
cx mousemove_relative -- 0 400
shot_until --client aimed_again prompted aimed_again || true
again="$(yellow aimed_again "${icon[@]}")"
above "$(field "$again" 1)" 200 || fail "aimed at the gate again, the HUD shows no interaction icon ($again)"

# ---- The gate's window ---------------------------------------------------------------------------
# The window's panel is 600 x 413 in the middle of 1280 x 720; "And" on the left of the first row,
# "Nor" in the middle of the second.
and_box=(380 226 520 264)
nor_box=(570 290 710 328)
nor=(640 309)
cx key e
and_marked() { above "$(field "$(orange "$1" "${and_box[@]}")" 1)" 500; }
shot_until --client opened and_marked opened || true
and_before="$(orange opened "${and_box[@]}")"
nor_before="$(orange opened "${nor_box[@]}")"
echo "the window opened: orange in \"And\" $(field "$and_before" 1), in \"Nor\" $(field "$nor_before" 1)"
above "$(field "$and_before" 1)" 500 || fail "the gate's window did not open with \"And\" marked"
above 100 "$(field "$nor_before" 1)" || fail "\"Nor\" is marked before it was clicked"

cx mousemove --window "$client_window" "${nor[@]}"; sleep 0.5
cx click 1
nor_marked() { above "$(field "$(orange "$1" "${nor_box[@]}")" 1)" 500 && above 100 "$(field "$(orange "$1" "${and_box[@]}")" 1)"; }
shot_until --client clicked nor_marked clicked || true
and_after="$(orange clicked "${and_box[@]}")"
nor_after="$(orange clicked "${nor_box[@]}")"
echo "after the click: orange in \"And\" $(field "$and_after" 1), in \"Nor\" $(field "$nor_after" 1)"
above "$(field "$nor_after" 1)" 500 && above 100 "$(field "$and_after" 1)" ||
  fail "the click on \"Nor\" did not mark it in the window"
logged "Logic gate [0-9]* switched to mode 4" || fail "the host's gate did not switch to mode 4"
echo "the host: $(grep -m 1 -o 'Logic gate [0-9]* switched to mode 4' "$host_log")"

# The use key closes the window; the prompt comes back.
cx key e
icon_shown() { above "$(field "$(yellow "$1" "${icon[@]}")" 1)" 200; }
shot_until --client closed icon_shown closed || true
closed="$(yellow closed "${icon[@]}")"
above "$(field "$closed" 1)" 200 || fail "after the window closed, the HUD shows no interaction icon ($closed)"

expect_games_running
echo "PASS: the HUD prompted at the gate, and \"Nor\" clicked in the gate's window switched the host's gate to mode 4"
