#!/usr/bin/env bash
# The paint and weld tools in the real game program. Under Xvfb the game hosts a save written by
# the tests program, in which the host's hotbar holds the paint tool (key 4) and the weld tool
# (key 5); the host walks backwards into a corner of two walls, where it stands at a known place,
# and a second game joins it on a display of its own, at the spawn point, from where it sees
# everything. xdotool drives the host:
#  - the paint tool's toggle (Q) shows the colour picker with the forty colours in their order; a
#    click chooses one, and a drag over the white panel ahead paints it in that colour in both
#    pictures;
#  - the weld tool, pressed on the top of a magenta cube and released over the top of a cyan
#    plank, previews the cube there and welds it: the cube stands on the plank, where the preview
#    was, in both pictures.
# Usage: paint_weld_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

# ---- The save, the two players and their settings ---------------------------------------------
write_save VORLIX_PAINT_WELD_SAVE_PATH 'DISABLED_PaintWeldSave.Writes'
# A free UDP port of 26300-26399 (VORLIX_TOOLS_PORTS="<first> <last>" moves the range).
# shellcheck disable=SC2086
pick_port ${VORLIX_TOOLS_PORTS:-26300 26399}
settle_user host
settle_user client

xdotool mousemove 640 360
start_host 4201 "$work/world.db"
find_host_window
sleep 2

# Mouse motion: 1000 pixels turn the view by a quarter, sideways or up and down.
turn() { xdotool mousemove_relative -- "$1" "$2"; sleep 0.6; }
# The host's log has the line.
logged() { await_line "$host_log" "$1"; }
# The host's log holds one more of a line than before: <line> <count before>.
one_more() { wait_count "$1" $(($2 + 1)); }

# ---- To the station: turned about, backwards into the wall, then right into the other ----------
to_station

# ---- The second game joins, on a display of its own --------------------------------------------
start_second_display
join_game 4202

# ---- The colour picker -------------------------------------------------------------------------
equipped="$(count "state=equip")"
xdotool key 4
one_more "state=equip" "$equipped" || fail "the host did not take the paint tool"
shot_settled paint_aimed || fail "the host's view did not settle"
shot_settled --client client_unpainted || fail "the joined game's view did not settle"
# The picker's cells, 90 pixels square, ten to a row, from (190, 142) on a 1280 x 720 screen.
cell_x() { echo $((235 + 90 * ($1 % 10))); }
cell_y() { echo $((187 + 90 * ($1 / 10))); }
palette=(eeeeee f5f071 cbf66f 68ff88 7eeded 4c6fe3 ae79f0 ee7bf0 f06767 eeaf5c
         7f7f7f e2db13 a0ea00 19e753 2ce6e6 0a3ee2 7514ed cf11d2 d02525 df7f00
         4a4a4a 817c00 577d07 0e8031 118787 0f2e91 500aa6 720a74 7c0000 673b00
         222222 323000 375000 064023 0a4444 0a1d5a 35086c 520653 560202 472800)
# The picker's cells, one read of the picture.
points=()
for i in $(seq 0 39); do points+=("$(cell_x "$i")" "$(cell_y "$i")"); done
# Whether a shot shows the forty colours in order; it names the first cells that do not.
shows_palette() {
  local shown
  shown="$(python3 "$measure" pixel "$work/$1.xwd" "${points[@]}")"
  python3 - "$shown" "${palette[@]}" <<'PY'
import sys
shown, palette = sys.argv[1].split(), sys.argv[2:]
wrong = [f"{i}: {got} for {want}" for i, (got, want) in enumerate(zip(shown, palette))
         if max(abs(int(got[k:k + 2], 16) - int(want[k:k + 2], 16)) for k in (0, 2, 4)) > 12]
print(f"the picker: {len(palette) - len(wrong)} of {len(palette)} cells show their colour")
for line in wrong[:5]:
    print(f"  cell {line}")
sys.exit(1 if wrong else 0)
PY
}
xdotool key q
shot_until picker shows_palette picker || fail "the picker does not show the forty colours in order"

# ---- The chosen colour paints the panel --------------------------------------------------------
# The strong red of the second row (d02525), which nothing else in the world shows.
xdotool mousemove "$(cell_x 18)" "$(cell_y 18)"; sleep 0.3
xdotool click 1
logged "state=pick" || fail "the picker's choice did not reach the paint tool"
# Straight ahead, the panel; a drag down and to the right paints a square of it on release. The
# press begins the selection; the turns reach the game before the release, which paints.
selecting="$(count "state=idle_select")" painting="$(count "state=paint")"
xdotool mousedown 1
one_more "state=idle_select" "$selecting" || { xdotool mouseup 1; fail "the press on the panel began no selection"; }
turn 50 50; turn 50 50
xdotool mouseup 1
one_more "state=paint" "$painting" || fail "the release did not paint the selection"
# <what> <before> <after>: red pixels only after.
reddened() {
  local a b
  a="$(hue "$2" 0)"; b="$(hue "$3" 0)"
  echo "$1: $(field "$a" 1) red pixels before, $(field "$b" 1) after"
  above "$(field "$b" 1)" "$(calc "$(field "$a" 1) + $4")"
}
shot_until painted reddened "the panel on the host" paint_aimed painted 2000 ||
  fail "the chosen colour did not paint the panel on the host"
shot_until --client client_painted reddened "the panel in the joined game" client_unpainted client_painted 100 ||
  fail "the joined game did not see the panel painted"
turn -100 -100

# ---- The weld tool sets the cube on the plank --------------------------------------------------
equipped="$(count "state=equip")"
xdotool key 5
one_more "state=equip" "$equipped" || fail "the host did not take the weld tool"
# The top of the cube: 63.4 degrees to the left, 13 degrees down. A loaded machine draws the
# turned view late: the shots wait for it.
turn -705 145
shot_settled weld_aimed || fail "the host's view did not settle"
shot_settled --client client_unwelded || fail "the joined game's view did not settle"
begun="$(count "state=begin2")"
xdotool mousedown 1
one_more "state=begin2" "$begun" || { xdotool mouseup 1; fail "the weld tool did not take the cube"; }
# The top of the plank: 71.6 degrees to the left, 12.2 degrees down.
turn -90 -9
# The preview: the cube's ghost, in the valid colour (hue 218, below the horizon, where the sky
# of a like hue is not; the joined player's trousers come close), on the plank.
unaimed="$(field "$(hue weld_aimed 218 0 220 1280 720)" 1)"
shot_until weld_preview hue_more weld_preview 218 "$(calc "$unaimed + 2000")" 0 220 1280 720 ||
  { xdotool mouseup 1; fail "the weld tool did not preview the cube on the plank"; }
ghost="$(hue weld_preview 218 0 220 1280 720)"
echo "the weld preview: $(field "$ghost" 1) pixels of the ghost at ($(field "$ghost" 2), $(field "$ghost" 3))"
xdotool mouseup 1
logged "state=end2" || fail "the weld tool did not ask for the weld"
# The magenta cube now stands where its ghost was, away from where it stood.
before="$(python3 "$measure" colour "$work/weld_aimed.xwd" ff00ff)"
# <shot>: 0 when the cube stands where its ghost was.
where_previewed() {
  local after off moved_by
  after="$(python3 "$measure" colour "$work/$1.xwd" ff00ff)"
  off="$(calc "((($(field "$after" 2)) - ($(field "$ghost" 2))) ** 2 + (($(field "$after" 3)) - ($(field "$ghost" 3))) ** 2) ** 0.5")"
  moved_by="$(calc "((($(field "$after" 2)) - ($(field "$before" 2))) ** 2 + (($(field "$after" 3)) - ($(field "$before" 3))) ** 2) ** 0.5")"
  echo "the cube on the host: at ($(field "$before" 2), $(field "$before" 3)) before, ($(field "$after" 2), $(field "$after" 3)) in $1: $off pixels from its ghost, $moved_by from where it stood"
  above "$(field "$after" 1)" 2000 && above 40 "$off" && above "$moved_by" 80
}
shot_until welded where_previewed welded ||
  fail "the weld tool did not set the cube on the plank where it previewed it on the host"
# In the joined game the cube stood beside the plank; welded, it stands on it: between the
# plank's ends, its foot above the plank's.
# <shot>: 0 when the magenta cube stands on the cyan plank.
on_plank() {
  local cube plank
  cube="$(python3 "$measure" colour "$work/$1.xwd" ff00ff)"
  plank="$(python3 "$measure" colour "$work/$1.xwd" 00ffff)"
  echo "$1: the cube at ($(field "$cube" 2), $(field "$cube" 3)), foot $(field "$cube" 5); the plank $(field "$plank" 6)-$(field "$plank" 7) across, foot $(field "$plank" 5)"
  above "$(field "$cube" 1)" 200 && above "$(field "$cube" 2)" "$(field "$plank" 6)" && above "$(field "$plank" 7)" "$(field "$cube" 2)" &&
    above "$(calc "$(field "$plank" 5) - 10")" "$(field "$cube" 5)"
}
! on_plank client_unwelded || fail "the cube stood on the plank in the joined game before the weld"
shot_until --client client_welded on_plank client_welded || fail "the joined game did not see the cube welded onto the plank"

expect_games_running
echo "PASS: the picker showed the forty colours in order and its choice painted the panel, and the weld tool set the cube on the plank where it previewed it, on the host and in the joined game"
