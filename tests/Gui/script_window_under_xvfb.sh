#!/usr/bin/env bash
# A scripted part's own window in the real game program. Under Xvfb the game hosts a save (written
# by the tests program) with a terminal on a post straight ahead of the spawn point, and xdotool
# drives it:
#  - the use key at the terminal runs its script, which loads its window from its layout and shows
#    it in the middle of the screen;
#  - a click on the window's button runs the script's bound method, which sets the caption of the
#    text above the button: the next screenshot shows the new text in the text's box.
# Usage: script_window_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

write_save VORLIX_SCRIPT_WINDOW_SAVE_PATH 'DISABLED_ScriptWindowSave.Writes'
pick_port
settle_user host
xdotool mousemove 640 360
start_host 4701 "$work/world.db"
find_host_window

# The window's panel is 400 x 300 in the middle of 1280 x 720; the text runs across its top, the
# button sits below.
panel=(440 210 840 510)
status=(460 240 820 300)
button=(640 435)

# ---- The use key opens the terminal's window ----------------------------------------------------
shot_settled start || fail "the host's view did not settle"
xdotool key e
shot_until opened changed_more start opened 0.6 "${panel[@]}" || true
if grep -q "Failed to load gui layout\|terminal.lua" "$host_log"; then fail "the terminal's script failed: $(grep -m 3 'terminal.lua\|gui layout' "$host_log")"; fi
opened="$(changes start opened "${panel[@]}")"
echo "the window's panel: $(field "$opened" 1) of its pixels changed"
above "$(field "$opened" 1)" 0.6 || fail "the use key at the terminal did not show its window"

# ---- A click on the button changes the text -------------------------------------------------------
xdotool mousemove --window "$window" "${button[@]}"
shot_settled hovered || true
xdotool click 1
shot_until pressed changed_more hovered pressed 0.01 "${status[@]}" || true
text="$(changes hovered pressed "${status[@]}")"
above_text="$(changes hovered pressed 440 0 840 200)"
echo "the text's box after the click: $(field "$text" 1) of its pixels changed (box $(field "$text" 2)-$(field "$text" 4), $(field "$text" 3)-$(field "$text" 5)); above the window: $(field "$above_text" 1)"
# "-" became a word: a line of changed pixels wider than the dash, within the text's box.
above "$(field "$text" 1)" 0.01 && above "$(( $(field "$text" 4) - $(field "$text" 2) ))" 50 ||
  fail "the click on the button did not change the text's caption"
above 0.01 "$(field "$above_text" 1)" || fail "more than the window changed after the click"
grep -q "terminal.lua" "$host_log" && fail "the terminal's script logged an error: $(grep -m 3 'terminal.lua' "$host_log")"

kill -0 "$host_pid" 2>/dev/null || fail "the host ended while it was driven"
echo "PASS: the use key at the terminal showed its window, and a click on its button changed the caption above it"
