#!/usr/bin/env bash
# The inventory window of the real game program, as a player uses it. Under Xvfb the game opens a
# creative save (the chest save, written by the tests program) and xdotool drives it:
#  - the inventory key opens the window: its grid shows the creative inventory's items, blocks
#    and parts, each with the strip of its kind colour;
#  - the first item dragged onto the sixth cell of the window's quickbar lands there once the
#    host has applied the request; a tool dragged from the tool column to the seventh cell so
#    quickly that one frame holds the whole drag lands as well;
#  - the inventory key closes the window again, and the play screen's quickbar shows the item in
#    that cell;
#  - opened again, hovering an item shows its tool tip with a turning model, hovering the tools
#    shows each one's model in its own colours, the paint tool's alone tinted, and typing "nor"
#    into the search box leaves the one item with that word: the logic gate;
#  - Escape straight after the typing closes the window, and the play screen's quickbar shows the
#    same icons after Alt+Q has shown the next row and Alt+1 the first again;
#  - opened once more, "paint" in the search box finds the paint tool of the tool column, and the
#    found tool dragged onto the quickbar's eighth cell lands there.
# Usage: inventory_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

write_save VORLIX_CHEST_CHAT_SAVE_PATH 'DISABLED_ChestChatSave.Writes'
pick_port
settle_user host
xdotool mousemove 640 360
start_host 4811 "$work/world.db"
find_host_window

# The panel, 1120 x 660, rests on the bottom of the 1280 x 720 view, centred: its item grid starts
# at (220, 130) with cells 65 px square, its quickbar at (228, 605) with cells 60 px square. The
# play screen's quickbar lies where the window's does.
panel=(80 60 1200 720)
grid=(220 130 820 580)
quickbar_cell=(528 605 588 665)

shot_settled closed || fail "the play screen did not settle"
xdotool key i
# <shot>: the window shows, with blocks and parts in its grid.
shows_items() {
  above "$(field "$(changes closed "$1" "${panel[@]}")" 1)" 0.4 &&
    above "$(field "$(colour "$1" 69a6d7 "${grid[@]}")" 1)" 400 && above "$(field "$(colour "$1" ca5d1f "${grid[@]}")" 1)" 400
}
shot_until open shows_items open || true
opened="$(changes closed open "${panel[@]}")"
echo "the inventory key: $(field "$opened" 1) of the panel's box changed"
above "$(field "$opened" 1)" 0.4 || fail "the inventory key did not open the inventory window"
blocks="$(colour open 69a6d7 "${grid[@]}")"
parts="$(colour open ca5d1f "${grid[@]}")"
echo "the item grid: $(field "$blocks" 1) pixels of the blocks' colour, $(field "$parts" 1) of the parts'"
above "$(field "$blocks" 1)" 400 || fail "the inventory window shows no blocks"
above "$(field "$parts" 1)" 400 || fail "the inventory window shows no parts"

# ---- The first item onto the quickbar's sixth cell ------------------------------------------------
drag_through xdotool 252 162 558 250 558 350 558 450 558 550 558 635
shot_until dropped changed_more open dropped 0.05 "${quickbar_cell[@]}" || true
landed="$(changes open dropped "${quickbar_cell[@]}")"
echo "after the drag: $(field "$landed" 1) of the quickbar's sixth cell changed"
above "$(field "$landed" 1)" 0.05 || fail "the dragged item did not land on the quickbar"
grep -q "Container transaction from user 4811 refused" "$host_log" && fail "the host refused the hotbar request"

# ---- A quick drag within one frame: a tool from the tool column onto the seventh cell -------------
# The game is held still while the press, the way and the release happen, so that one frame takes
# them all, as a slow frame does with a quick hand: the press must still pick the tool it was over.
quick_cell=(588 605 648 665)
xdotool mousemove --sync 132 307
shot_settled before_quick || true
kill -STOP "$host_pid"
xdotool mousedown 1 mousemove 300 450 mousemove 500 600 mousemove 618 635 mouseup 1
kill -CONT "$host_pid"
quick_landed() { above "$(field "$(changes before_quick quick "${quick_cell[@]}")" 1)" 0.05; }
shot_until quick quick_landed || fail "a tool dragged within one frame did not land on the quickbar"

# ---- Closed again: the play screen's quickbar holds the item --------------------------------------
xdotool key i
closed_again() { changed_more closed closed_again 0.05 "${quickbar_cell[@]}" && above 0.2 "$(field "$(changes closed closed_again 80 60 1200 560)" 1)"; }
shot_until closed_again closed_again || true
strip="$(changes closed closed_again "${quickbar_cell[@]}")"
rest="$(changes closed closed_again 80 60 1200 560)"
echo "closed again: $(field "$strip" 1) of the play screen's sixth cell changed, $(field "$rest" 1) of the view above it"
above "$(field "$strip" 1)" 0.05 || fail "the play screen's quickbar does not show the new item"
above 0.2 "$(field "$rest" 1)" || fail "the inventory window did not close"

# ---- Tool tips and the search ---------------------------------------------------------------------
# The tool tip panel lies right of the grid, its model canvas at its top; the tool grid is one
# column of 65 px cells left of the search box.
tip_canvas=(860 100 1160 320)
xdotool key i
shot_until reopened changed_more closed_again reopened 0.4 "${panel[@]}" || fail "the inventory key did not open the window again"
xdotool mousemove 252 162
# The tip shows over the canvas, then its model turns: each picture is taken until it does. The
# panel still holds the last tip it showed, the paint tool's from the quickbar: the first item's is
# the one without the paint tint.
first_tip() { changed_more reopened item_tip 0.01 "${tip_canvas[@]}" && above 300 "$(field "$(colour item_tip 00ffe0 "${tip_canvas[@]}")" 1)"; }
shot_until item_tip first_tip || true
shot_until item_tip_later changed_more item_tip item_tip_later 0.01 "${tip_canvas[@]}" || true
turned="$(changes item_tip item_tip_later "${tip_canvas[@]}")"
echo "the first item's tool tip: $(field "$turned" 1) of its model canvas changed in a second"
above "$(field "$turned" 1)" 0.01 || fail "the tool tip shows no turning model"

# A tool's model shows in its colours, as a part's does: flat grey is a model that lost them.
tool_colours() { python3 "$measure" coloured "$work/$1.xwd" "${tip_canvas[@]}"; }
tool_model() { changed_more item_tip "$1" 0.01 "${tip_canvas[@]}" && above "$(tool_colours "$1")" 300; }
tinted=0
for cell in 0 1 2 3 4 5 6; do
  # The tip follows the pointer a frame or two later; its model turns meanwhile, so no picture
  # holds still to wait for: each cell is given some frames.
  xdotool mousemove 132 $((112 + 65 * cell)); sleep 2.5
  shot_until "tool_$cell" tool_model "tool_$cell" || true
  models="$(changes item_tip "tool_$cell" "${tip_canvas[@]}")"
  cyan="$(colour "tool_$cell" 00ffe0 "${tip_canvas[@]}")"
  echo "tool cell $cell: $(field "$models" 1) of the canvas differs from the first item's, $(tool_colours "tool_$cell") pixels in colour, $(field "$cyan" 1) of the paint tint"
  above "$(field "$models" 1)" 0.01 || fail "tool cell $cell shows the first item's model"
  above "$(tool_colours "tool_$cell")" 300 || fail "tool cell $cell shows its model in grey, not in its colours"
  above "$(field "$cyan" 1)" 300 && tinted=$((tinted + 1))
done
[ "$tinted" = 1 ] || fail "$tinted tool models are tinted, not the paint tool's alone"

xdotool mousemove 500 100; sleep 0.3
xdotool click 1; sleep 0.3
xdotool type --delay 120 nor
xdotool mousemove 640 700
found() { above 50 "$(field "$(colour searched 69a6d7 "${grid[@]}")" 1)" && above "$(field "$(colour searched ca5d1f "${grid[@]}")" 1)" 50; }
shot_until searched found || true
blocks_found="$(colour searched 69a6d7 "${grid[@]}")"
parts_found="$(colour searched ca5d1f "${grid[@]}")"
echo "searching \"nor\": $(field "$blocks_found" 1) pixels of the blocks' colour, $(field "$parts_found" 1) of the parts' (before: $(field "$parts" 1))"
above 50 "$(field "$blocks_found" 1)" || fail "the search for \"nor\" still shows blocks"
above "$(field "$parts_found" 1)" 50 || fail "the search for \"nor\" found nothing"
above "$(calc "$(field "$parts" 1) / 5")" "$(field "$parts_found" 1)" || fail "the search for \"nor\" found more than the logic gate"

# ---- Escape straight after typing closes the window, as it does without the box's focus -----------
xdotool key Escape
escaped() { above 0.2 "$(field "$(changes closed_again escaped 80 60 1200 560)" 1)"; }
shot_until escaped escaped || fail "Escape right after typing in the search box did not close the inventory"

# ---- Another row and back: the play screen's quickbar keeps its icons -----------------------------
strip=(228 605 828 665)
xdotool key alt+q
shot_until row_second changed_more escaped row_second 0.05 "${strip[@]}" || fail "Alt+Q did not show the next quickbar row"
xdotool key alt+1
row_back() { above 0.01 "$(field "$(changes escaped row_back "${strip[@]}")" 1)"; }
shot_until row_back row_back || true
back="$(changes escaped row_back "${strip[@]}")"
echo "Alt+Q and Alt+1: $(field "$back" 1) of the first row's strip differs from before"
above 0.01 "$(field "$back" 1)" || fail "the first quickbar row lost its icons after another row was shown"

# ---- A tool by its name: "paint" finds the paint tool, and the found tool drags onto the quickbar --
# The search covers the tool column too. An empty search cell's drag sends nothing, so the eighth
# quickbar cell changes only if the search's first cell holds the tool.
paint_cell=(648 605 708 665)
xdotool key i
shot_until reopened_search changed_more row_back reopened_search 0.4 "${panel[@]}" || fail "the inventory key did not open the window for the tool search"
xdotool mousemove 500 100; sleep 0.3
xdotool click 1; sleep 0.3
xdotool key ctrl+a
xdotool type --delay 120 paint
xdotool mousemove 640 700
no_items() { above 50 "$(field "$(colour painted 69a6d7 "${grid[@]}")" 1)" && above 50 "$(field "$(colour painted ca5d1f "${grid[@]}")" 1)" &&
  changed_more searched painted 0.01 220 130 285 195; }
shot_until painted no_items || true
echo "searching \"paint\": $(field "$(colour painted 69a6d7 "${grid[@]}")" 1) pixels of the blocks' colour, $(field "$(colour painted ca5d1f "${grid[@]}")" 1) of the parts'"
above 50 "$(field "$(colour painted ca5d1f "${grid[@]}")" 1)" || fail "the search for \"paint\" still shows parts"
drag_through xdotool 252 162 400 300 600 500 678 635
shot_until paint_dropped changed_more painted paint_dropped 0.05 "${paint_cell[@]}" || true
painted_cell="$(changes painted paint_dropped "${paint_cell[@]}")"
echo "after dragging the first found item: $(field "$painted_cell" 1) of the quickbar's eighth cell changed"
above "$(field "$painted_cell" 1)" 0.05 || fail "the search for \"paint\" found no tool to drag onto the quickbar"
grep -q "Container transaction from user 4811 refused" "$host_log" && fail "the host refused the found tool's hotbar request"

expect_games_running
echo "PASS: the inventory key opened the window with the creative items, a drag put the first one on the quickbar, and the play screen's quickbar shows it; tool tips turn the items' and tools' models, each tool's in its colours and the paint tool's tinted, the search finds the logic gate by a keyword, Escape straight after typing closes the window, the quickbar keeps its icons through a change of rows, and the search finds the paint tool, which drags onto the quickbar"
