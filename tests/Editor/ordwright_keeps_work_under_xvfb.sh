#!/usr/bin/env bash
# The terrain editor of a fresh build keeps its user's work. The build's editor.json names a tile
# folder that exists. By the mouse alone: New 128x128 Terrain, a hill, a green stroke, a pine
# placed with one quick click (standing, at its size), picked with a quick click on its crown,
# then moved, turned and scaled with the gizmo; saved (a confirmation shows); one more stroke, and
# closing the window asks: No keeps the editor, Quit and Yes end it. Started again, it loads the
# tile and shows it as it was saved: the pine where the gizmo left it, without the last stroke.
#   ordwright_keeps_work_under_xvfb.sh <Ordwright> <tests_editor>
set -euo pipefail
source "$(dirname "$0")/../support/game_run.sh"
game_run_setup "$@"
here="$(dirname "$(realpath "$0")")"

# The build lays out editor.json beside the editor, naming a tile folder it made. The run works
# on a copy of the build's game folder: what the editor saves stays in the run's folder.
built="$(dirname "$game")"
[ -f "$built/editor.json" ] || fail "the build laid out no editor.json beside the editor"
folder="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["WorkingDir"])' "$built/editor.json")" ||
  fail "editor.json does not parse"
[ -d "$(cd "$built" && realpath -m "$folder")" ] || fail "the tile folder $folder of the build's editor.json is not a folder"
own_game_folder
tiles="$(cd "$release" && realpath -m "$folder")"
[ -d "$tiles" ] && [ -w "$tiles" ] || fail "the tile folder $tiles of editor.json is not a writable folder"
name="keeps-$$"
tile="$tiles/$name.tile"

start_editor() {
  touch "$work/host-started"
  (cd "$release" && exec "$game") >>"$work/editor-output.txt" 2>&1 &
  host_pid=$!
  host_log=""
  gui_started() {
    host_log="$(find "$logs" -maxdepth 1 -name 'editor-*.log' -newer "$work/host-started" | sort | tail -n 1)"
    kill -0 "$host_pid" 2>/dev/null || fail "the editor ended while starting"
    [ -n "$host_log" ] && grep -q "MyGui created successfully" "$host_log"
  }
  wait_until "'MyGui created successfully' in the editor's log" gui_started || true
  grep -q "MyGui created successfully" "$host_log" || fail "the editor's GUI did not start"
  ! grep -q "Failed to parse editor.json" "$host_log" || fail "the build's editor.json did not parse"
  find_host_window
  xdotool mousemove --window "$window" 1200 40
}
# Each GUI step waits until the screen shows its effect (a slow machine draws a few frames a second).
gui_click() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.3; xdotool click 1; }
rest() { xdotool mousemove --window "$window" 1200 40; }
differs_from() { above "$(changed "$1" "$2" "${@:4}")" "$3"; }   # <before> <after> <fraction> [box]
# <shot> <before> <fraction> [box]: retaken until it differs that much from before.
until_changed() { shot_until "$1" differs_from "$2" "$1" "$3" "${@:4}" >/dev/null; }
# <shot> <before> [box]: retaken until it shows the same as before.
until_same() { shot_until "$1" same_as "$2" "$1" "${@:3}" >/dev/null; }
same_as() { above 0.01 "$(changed "$1" "$2" "${@:3}")"; }
stroke() {  # <from x> <to x> <y>
  xdotool mousemove --window "$window" "$1" "$3"; sleep 0.3
  xdotool mousedown 1
  for x in $(seq "$1" 10 "$2"); do xdotool mousemove --window "$window" "$x" "$3"; sleep 0.1; done
  sleep 0.5; xdotool mouseup 1
}
# A gizmo handle takes a press once the pointer over it has lit it: the picture is retaken until
# it changes under the pointer; the steps of the way give the editor a frame or two each.
drag() {  # <from x> <from y> <to x> <to y>
  shot drag_from
  xdotool mousemove --window "$window" "$1" "$2"
  until_changed drag_hover drag_from 0.0005 470 190 1280 720 || true
  xdotool mousedown 1; sleep 1
  for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove --window "$window" $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8)); sleep 0.5
  done
  sleep 1; xdotool mouseup 1; sleep 0.3
}
retype() {  # <x> <y> <text>: the box's text replaced, then Enter
  gui_click "$1" "$2"; sleep 0.5
  xdotool key End; for _ in $(seq 1 16); do xdotool key BackSpace; done
  xdotool type --delay 120 "$3"; sleep 0.5; xdotool key Return; sleep 0.5
}
# The tool button at <y> is clicked and the screen retaken until it is lit (orange): <y> <shot>.
tool_lit() { read -r n _ _ <<<"$(hue "$2" 33 4 $(($1 - 12)) 116 $(($1 + 12)))"; [ "$n" -gt 1500 ]; }
choose_tool() { gui_click 60 "$1"; rest; shot_until "$2" tool_lit "$1" "$2" >/dev/null || fail "the tool at $1 did not light up"; }
# <shot>: retaken until two takes in a row show the same (a stroke's last frames drawn).
settled() { cp "$work/$1.xwd" "$work/$1-before.xwd"; shot "$1"; above 0.001 "$(changed "$1-before" "$1")"; }
settle() { shot "$1"; shot_until "$1" settled "$1" >/dev/null || fail "the screen did not come to rest for $1"; }
ask_close() { python3 "$here/close_window.py" "$window" || fail "the window could not be asked to close"; }
alive() { kill -0 "$host_pid" 2>/dev/null; }
# "<x> <y>": the whole-pixel centre of a hue's pixels in the scene: <shot> <degrees>.
centre_of() { hue "$1" "$2" 470 190 1280 720 | awk '{ printf "%d %d\n", $2 + 0.5, $3 + 0.5 }'; }
hue_is_there() { read -r n _ _ <<<"$(hue "$1" "$2" 470 190 1280 720)"; [ "$n" -gt 100 ]; }  # <shot> <degrees>

start_editor
settle start
# New, "128x128" (the camera close enough to the pine to work its gizmo), "Terrain", OK. The new
# tile can look just like the one the editor starts with, so the dialog is watched: it must show
# over the scene, and go once OK has made the tile (the box then differs from the dialog's picture).
gui_click 58 18
until_changed new_dialog start 0.05 430 195 850 525 || fail "New showed no dialog"
gui_click 500 271; sleep 0.5; gui_click 700 271; sleep 0.5; gui_click 774 473
rest
until_changed fresh new_dialog 0.05 430 195 850 525 || fail "New's dialog did not close: no new tile"
# A hill with the height tool and a larger brush.
choose_tool 91 heightTool1
xdotool mousemove --window "$window" 700 560; sleep 0.4
for _ in $(seq 1 12); do xdotool click 4; done
stroke 660 740 560
rest
until_changed hill fresh 0.05 560 460 840 660 || fail "the height tool raised no hill"
# A green stroke of the vertex paint tool in "00ff00".
choose_tool 379 paintTool
retype 267 583 00ff00
stroke 900 1150 600
rest
read -r greenBefore _ _ <<<"$(hue hill 120 880 540 1170 660)"
green_painted() { read -r n _ _ <<<"$(hue green 120 880 540 1170 660)"; [ "$n" -gt $((greenBefore + 2000)) ]; }
shot_until green green_painted >/dev/null || fail "the vertex paint tool painted no green"

# The asset tool with the library's first asset, the pine; one quick click places it.
choose_tool 187 assetTool
gui_click 250 88; sleep 0.5
xdotool mousemove --window "$window" 640 470; sleep 0.5
xdotool click 1
rest
until_changed placed green 0.001 470 190 1280 720 || fail "a quick click placed no pine"
# Standing, the pine rises above its foot: what changed reaches well above the clicked point and
# is about as tall as it is wide with its shadow (lying, it is a flat streak).
read -r _ left top right bottom <<<"$(changes green placed 470 190 890 700)"
[ $((470 - top)) -ge 25 ] || fail "the pine does not stand up from its foot (changes $left $top $right $bottom)"
[ $((4 * (bottom - top))) -ge $((3 * (right - left))) ] || fail "the pine lies along the ground (changes $left $top $right $bottom)"
crownX=$(((left + right) / 2)); crownY=$((top + (470 - top) / 3))

# The select tool and one quick click on the crown select it: the move tool then shows the gizmo.
choose_tool 219 selectTool1
xdotool mousemove --window "$window" "$crownX" "$crownY"; sleep 0.5; xdotool click 1; sleep 0.3
rest
# Picked, it shows its yellow selection box.
boxed() { read -r n _ _ <<<"$(hue picked 48 470 190 1280 720)"; [ "$n" -gt 30 ]; }
shot_until picked boxed >/dev/null || fail "a click on the pine's crown did not select it (no selection box)"
choose_tool 251 moveTool
rest
read -r redBefore _ _ <<<"$(hue placed 0 470 190 1280 720)"
gizmo_shown() { read -r n _ _ <<<"$(hue gizmo 0 470 190 1280 720)"; [ "$n" -gt $((redBefore + 100)) ]; }
gizmo_gone() { read -r n _ _ <<<"$(hue deselected 0 470 190 1280 720)"; [ "$n" -le $((redBefore + 100)) ]; }
shot_until gizmo gizmo_shown >/dev/null || fail "a click on the pine's crown did not select it (no gizmo)"
# Move along the red X arrow.
read -r redX redY <<<"$(centre_of gizmo 0)"
drag "$redX" "$redY" $((redX + 120)) $((redY + 40))
rest
until_changed moved gizmo 0.002 470 190 1280 720 || fail "dragging the X arrow moved nothing"
# Turn on the blue ring, scale on a handle.
choose_tool 283 rings
shot_until rings hue_is_there rings 230 >/dev/null || fail "the rotate tool shows no blue ring"
# A point on the blue ring: its pixels in a strip through the ring's middle, right of its centre.
read -r blueX blueY <<<"$(centre_of rings 230)"
read -r blueX blueY <<<"$(hue rings 230 "$blueX" $((blueY - 4)) 1280 $((blueY + 4)) | awk '{ printf "%d %d\n", $2 + 0.5, $3 + 0.5 }')"
drag "$blueX" "$blueY" $((blueX - 10)) $((blueY + 80))
rest
until_changed turned rings 0.002 470 190 1280 720 || fail "dragging the ring turned nothing"
choose_tool 315 scaling
shot_until scaling hue_is_there scaling 0 >/dev/null || fail "the scale tool shows no handles"
read -r scaleX scaleY <<<"$(centre_of scaling 0)"
drag "$scaleX" "$scaleY" $((scaleX + 100)) $((scaleY - 20))
rest
until_changed scaled scaling 0.002 470 190 1280 720 || fail "dragging a scale handle scaled nothing"
# Nothing selected and the texture tool, as after a start, so the picture to compare holds no
# gizmo and the same tool windows.
choose_tool 219 selectTool2
xdotool mousemove --window "$window" 1100 690; sleep 0.5; xdotool click 1
rest
shot_until deselected gizmo_gone >/dev/null || fail "clicking the empty ground kept the selection"
choose_tool 59 textured
settle textured

# Save: the file in the build's tile folder and a confirmation.
gui_click 282 18; sleep 0.8
retype 679 324 "$name"
gui_click 644 395
for _ in $(seq 1 120); do [ -f "$tile" ] && break; sleep 0.5; done
[ -f "$tile" ] || fail "the save wrote no $tile"
until_changed confirmed textured 0.3 380 260 900 460 || fail "no confirmation after the save"
gui_click 840 425
rest
until_same saved textured 470 190 1280 720 || fail "the confirmation did not go away"
cp "$tile" "$work/saved.tile"

# One more hill, then the window is closed: the editor asks and stays.
choose_tool 91 heightTool2
stroke 900 1000 470
rest
until_changed unsaved saved 0.02 470 190 1280 720 || fail "the last stroke changed nothing"
settle unsaved
ask_close
until_changed asked unsaved 0.3 380 260 900 460 || fail "closing with unsaved changes asked nothing"
alive || fail "the editor ended when its window was closed with unsaved changes"
# No: the question goes, the editor and its work stay.
gui_click 840 425
rest
until_same kept unsaved 470 190 1280 720 || fail "No did not bring the edited tile back"
alive || fail "the editor ended after No"
# Quit from the menu asks too; Yes ends the editor.
gui_click 618 18
until_changed askedAgain kept 0.3 380 260 900 460 || fail "Quit with unsaved changes asked nothing"
gui_click 710 425
for _ in $(seq 1 120); do alive || break; sleep 0.5; done
alive && fail "Yes did not end the editor"
wait "$host_pid" && code=0 || code=$?
[ "$code" = 0 ] || fail "the editor ended with exit code $code"
cmp -s "$tile" "$work/saved.tile" || fail "quitting without saving wrote the tile"

# Started again, it loads the tile as it was saved.
start_editor
gui_click 170 18; sleep 0.8
index="$(cd "$tiles" && ls -1 -- *.tile | LC_ALL=C sort | grep -nx -- "$name.tile" | cut -d: -f1)"
[ -n "$index" ] && [ "$index" -le 10 ] || fail "the load list does not show $name.tile near its top (entry ${index:-none})"
gui_click 600 $((198 + 28 * (index - 1))); sleep 0.5
gui_click 774 510
rest
until_same reopened saved 470 190 1280 720 ||
  fail "the reopened tile does not show the saved one ($(changed saved reopened 470 190 1280 720) changed)"
echo "PASS: saved to $tile, asked on close and on Quit, and reopened as saved ($(changed saved reopened 470 190 1280 720) changed)"
