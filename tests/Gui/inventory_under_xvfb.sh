#!/usr/bin/env bash
# The inventory window of the real game program, as a player uses it. Under Xvfb the game opens a
# creative save (the chest save, written by the tests program) and xdotool drives it:
#  - the inventory key opens the window: its grid shows the creative inventory's items, blocks
#    and parts, each with the strip of its kind colour;
#  - the first item dragged onto the sixth cell of the window's quickbar lands there once the
#    host has applied the request;
#  - the inventory key closes the window again, and the play screen's quickbar shows the item in
#    that cell.
# Usage: inventory_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

changes() { python3 "$measure" changes "$work/$1.xwd" "$work/$2.xwd" "${@:3}"; }
colour() { python3 "$measure" colour "$work/$1.xwd" "${@:2}"; }

write_save VORLIX_CHEST_CHAT_SAVE_PATH 'DISABLED_ChestChatSave.Writes'
pick_port
settle_user host
xdotool mousemove 640 360
start_host 4811 "$work/world.db"
find_host_window
sleep 3

# The panel, 1120 x 660, rests on the bottom of the 1280 x 720 view, centred: its item grid starts
# at (220, 130) with cells 65 px square, its quickbar at (228, 605) with cells 60 px square. The
# play screen's quickbar lies where the window's does.
panel=(80 60 1200 720)
grid=(220 130 820 580)
quickbar_cell=(528 605 588 665)

shot closed
xdotool key i; sleep 2
shot open
opened="$(changes closed open "${panel[@]}")"
echo "the inventory key: $(field "$opened" 1) of the panel's box changed"
above "$(field "$opened" 1)" 0.4 || fail "the inventory key did not open the inventory window"
blocks="$(colour open 69a6d7 "${grid[@]}")"
parts="$(colour open ca5d1f "${grid[@]}")"
echo "the item grid: $(field "$blocks" 1) pixels of the blocks' colour, $(field "$parts" 1) of the parts'"
above "$(field "$blocks" 1)" 400 || fail "the inventory window shows no blocks"
above "$(field "$parts" 1)" 400 || fail "the inventory window shows no parts"

# ---- The first item onto the quickbar's sixth cell ------------------------------------------------
xdotool mousemove 252 162; sleep 0.5
xdotool mousedown 1; sleep 0.3
for y in 250 350 450 550 635; do xdotool mousemove 558 "$y"; sleep 0.15; done
sleep 0.3
xdotool mouseup 1; sleep 2.5
shot dropped
landed="$(changes open dropped "${quickbar_cell[@]}")"
echo "after the drag: $(field "$landed" 1) of the quickbar's sixth cell changed"
above "$(field "$landed" 1)" 0.05 || fail "the dragged item did not land on the quickbar"
grep -q "Container transaction from user 4811 refused" "$host_log" && fail "the host refused the hotbar request"

# ---- Closed again: the play screen's quickbar holds the item --------------------------------------
xdotool key i; sleep 2
shot closed_again
strip="$(changes closed closed_again "${quickbar_cell[@]}")"
rest="$(changes closed closed_again 80 60 1200 560)"
echo "closed again: $(field "$strip" 1) of the play screen's sixth cell changed, $(field "$rest" 1) of the view above it"
above "$(field "$strip" 1)" 0.05 || fail "the play screen's quickbar does not show the new item"
above 0.2 "$(field "$rest" 1)" || fail "the inventory window did not close"

expect_games_running
echo "PASS: the inventory key opened the window with the creative items, a drag put the first one on the quickbar, and the play screen's quickbar shows it"
