#!/usr/bin/env bash
# The terrain editor under Xvfb: started with a list naming a tile, a tile of the game's tile
# editor and a missing one, it converts the first (rewritten as version 2), refuses the game's tile
# and reports the missing one, leaving both as they were, and shows the tile's sky and ground with
# its interface; a right-drag with W held flies the camera; a left-drag paints the ground under the
# stroke and changes nothing elsewhere. Then by the mouse alone: New 512x512 Terrain, a hill raised
# with the height tool, a stroke of texture slot 2, a green stroke of the vertex paint tool, a pine
# placed with the asset tool and its gizmo shown, shaded, lit when hovered, as rings and as scale handles; saved as "hills" (version 2, 8 x 8 cells, the asset in it), a new tile,
# and the saved one loaded again shows the same ground; the game's tile gives an error pop-up; F9
# reloads the shaders; G places the grid, whose lines show on the ground.
#   ordwright_under_xvfb.sh <Ordwright> <tests_editor>
set -euo pipefail
source "$(dirname "$0")/../support/game_run.sh"
game_run_setup "$@"

own_game_folder
# The list names a tile of the game's tile editor and a missing one, and the game's tile is opened
# from the menu once: the editor reports each as an error.
provokes "Could not convert (game|missing)\.tile: it did not load"
provokes "Could not (load|open) tile '.*(game|missing)\.tile'"
tiles="$work/tiles"
mkdir -p "$tiles"
ORDWRIGHT_TILE="$tiles/hills.tile" "$tests" --gtest_also_run_disabled_tests --gtest_filter=TileWriter.DISABLED_Hills \
  >"$work/writer.txt" 2>&1 || { cat "$work/writer.txt"; fail "the tile could not be written"; }
cp "$tiles/hills.tile" "$work/original.tile"
ORDWRIGHT_TILE="$tiles/game.tile" "$tests" --gtest_also_run_disabled_tests --gtest_filter=TileWriter.DISABLED_GameTile \
  >"$work/writer.txt" 2>&1 || { cat "$work/writer.txt"; fail "the game's tile could not be written"; }
cp "$tiles/game.tile" "$work/game-original.tile"
# The editor reads its configuration from its working folder, the run's own.
printf '{"WorkingDir": "%s", "FOV": 45}\n' "$tiles" >"$release/editor.json"
printf 'hills.tile\ngame.tile\nmissing.tile\n' >"$work/list.txt"

touch "$work/host-started"
(cd "$release" && exec "$game" "$work/list.txt") >"$host_log" 2>&1 &
host_pid=$!
editor_log=""
converted() {
  editor_log="$(find "$logs" -maxdepth 1 -name 'editor-*.log' -newer "$work/host-started" | sort | tail -n 1)"
  kill -0 "$host_pid" 2>/dev/null || fail "the editor ended"
  [ -n "$editor_log" ] && grep -q "Could not convert missing.tile" "$editor_log"
}
wait_until "'Could not convert missing.tile' in the editor's log" converted || true
host_log="$editor_log"
grep -q "Attempting to convert hills.tile" "$editor_log" || fail "no conversion was logged"
[ "$(od -An -tu4 -j4 -N4 "$tiles/hills.tile" | tr -d ' ')" = 2 ] || fail "the converted tile is not version 2"
cmp -s "$tiles/hills.tile" "$work/original.tile" || fail "the converted tile does not hold the same ground"
[ ! -e "$tiles/missing.tile" ] || fail "a tile that did not load was written"
grep -q "Could not convert game.tile" "$editor_log" || fail "the game's tile was not refused"
grep -q "game's tile editor" "$editor_log" || fail "the refusal does not say whose tile it is"
cmp -s "$tiles/game.tile" "$work/game-original.tile" || fail "the game's tile was written over"

find_host_window
title="$(xdotool getwindowname "$window")"
[ "$title" = "Vandrel Editor - Version: 0.2.2" ] || fail "the window is titled '$title'"
# The pointer rests in a corner of the sky between the steps, so the brush outline stays away.
xdotool mousemove --window "$window" 1200 40
# The editor draws its first frames slowly on a busy machine: the picture is taken until the
# ground and the interface show.
drawn() { hue_more start 95 150000 0 360 1280 720 && hue_more start 33 3000 0 40 460 430; }
shot_until start drawn || true
read -r ground _ _ <<<"$(hue start 95 0 360 1280 720)"
read -r skyGround _ _ <<<"$(hue start 95 0 0 1280 120)"
above "$ground" 150000 || fail "too little ground in the lower half ($ground pixels)"
# The interface: the selected tool, brush and slot buttons are orange, the statistics box is there.
read -r selected _ _ <<<"$(hue start 33 0 40 460 430)"
above "$selected" 3000 || fail "the interface's selected buttons are not drawn ($selected pixels)"
grep -q "MyGui created successfully" "$editor_log" || fail "the GUI did not start"
above 2000 "$skyGround" || fail "ground where the sky should be ($skyGround pixels)"

# Camera look while the right button is held; W flies forward. The pointer comes to rest first:
# look turns by its motion since the frame before the press.
xdotool mousemove --window "$window" 640 360
# A few frames of a busy machine (two a second or less) pass with the pointer at rest.
sleep 3
xdotool mousedown 3
# The editor's camera flies by the frames' times, so two seconds of W fly as far on any machine
# (a check while it is held would let it fly on past the tile on a slow one).
xdotool keydown w; sleep 2; xdotool keyup w
xdotool mouseup 3
xdotool mousemove --window "$window" 1200 40
shot_settled flown 0.001 || true
moved="$(changed start flown)"
above "$moved" 0.2 || fail "the camera did not fly (changed $moved)"

# A stroke of the default texture tool across the middle, with a larger brush (wheel up).
xdotool mousemove --window "$window" 500 430
for _ in 1 2 3 4 5 6; do xdotool click 4; done
# The press is held over several frames: the editor draws a few a second, fewer on a busy machine.
xdotool mousedown 1; sleep 1
for x in $(seq 500 10 780); do xdotool mousemove --window "$window" "$x" 430; sleep 0.15; done
sleep 1; xdotool mouseup 1
xdotool mousemove --window "$window" 1200 40
shot_until painted changed_more flown painted 0.05 470 380 810 480 || true
shot_settled painted 0.001 || true
under="$(changed flown painted 470 380 810 480)"
elsewhere="$(changed flown painted 0 560 1280 720)"
above "$under" 0.05 || fail "the stroke changed too little under it ($under)"
above 0.002 "$elsewhere" || fail "the stroke changed pixels away from it ($elsewhere)"

# Clicks wait for a frame or two: the editor draws a few frames a second under Xvfb.
at() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.4; xdotool click 1; sleep 0.8; }
rest() { xdotool mousemove --window "$window" 1200 40; sleep 1.5; }
stroke() {  # <from x> <to x> <y>
  xdotool mousemove --window "$window" "$1" "$3"; sleep 0.4
  xdotool mousedown 1; sleep 1
  for x in $(seq "$1" 10 "$2"); do xdotool mousemove --window "$window" "$x" "$3"; sleep 0.15; done
  sleep 1; xdotool mouseup 1
}
# The counts of a hue's pixels in two shots: <before> <after> <degrees> <box>.
hue_pair() {
  local before after
  read -r before _ _ <<<"$(hue "$1" "${@:3}")"
  read -r after _ _ <<<"$(hue "$2" "${@:3}")"
  echo "$before $after"
}
retype() {  # <x> <y> <text>: the box's text replaced, then Enter
  at "$1" "$2"
  xdotool key End; for _ in $(seq 1 12); do xdotool key BackSpace; done
  xdotool type --delay 120 "$3"; sleep 0.5; xdotool key Return; sleep 0.8
}

# New, "512x512", "Terrain", OK. The painted stroke is unsaved: New asks first, and Yes goes on.
at 58 18
at 710 425
at 500 327
at 700 271
at 774 473
rest
shot_until fresh changed_more painted fresh 0 470 420 1280 720 || true
shot_settled fresh || true
[ "$(changed painted fresh 470 420 1280 720)" != 0.00000 ] || fail "New made no new tile"
# The height tool raises a hill under a held press.
at 60 91
xdotool mousemove --window "$window" 700 520; sleep 0.4
for _ in $(seq 1 12); do xdotool click 4; done
sleep 0.5
xdotool mousedown 1
for _ in 1 2 3; do
  for x in 700 706 712 706; do xdotool mousemove --window "$window" "$x" 520; sleep 0.25; done
done
xdotool mouseup 1
rest
shot_until hill changed_more fresh hill 0.05 620 460 800 580 || true
shot_settled hill || true
raised="$(changed fresh hill 620 460 800 580)"
above "$raised" 0.05 || fail "the height tool raised no hill ($raised)"
# Texture slot 2 paints a stroke.
at 60 59
at 334 357
stroke 560 800 660
rest
shot_until slot2 changed_more hill slot2 0.05 540 620 820 700 || true
shot_settled slot2 || true
textured="$(changed hill slot2 540 620 820 700)"
above "$textured" 0.05 || fail "texture slot 2 painted nothing ($textured)"
# The vertex paint tool in "00ff00" paints green.
at 60 379
retype 267 583 00ff00
stroke 900 1150 560
rest
greened() { above "$(field "$(hue_pair slot2 green 120 880 520 1170 600)" 2)" $(($(field "$(hue slot2 120 880 520 1170 600)" 1) + 2000)); }
shot_until green greened || true
read -r greenBefore greenAfter <<<"$(hue_pair slot2 green 120 880 520 1170 600)"
above "$greenAfter" $((greenBefore + 2000)) || fail "the vertex paint tool painted no green ($greenBefore -> $greenAfter)"
# The asset tool places the first asset of the library, a pine.
at 60 187
at 250 88
# Held over a frame: a click between two frames would reach the scene as no press at all.
xdotool mousemove --window "$window" 700 420; sleep 0.5
xdotool mousedown 1; sleep 1; xdotool mouseup 1
rest
shot_settled placed || true
# Selected and with the move tool, the pine shows the gizmo's arrows (the X arrow red).
press() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.5; xdotool mousedown 1; sleep 1; xdotool mouseup 1; sleep 0.5; }
at 60 219
press 700 420
at 60 251
rest
red_more() { hue_more "$1" 0 $(($(field "$(hue placed 0 470 120 1280 720)" 1) + 100)) 470 120 1280 720; }
shot_until gizmo red_more gizmo || true
read -r redBefore redAfter <<<"$(hue_pair placed gizmo 0 470 120 1280 720)"
above "$redAfter" $((redBefore + 100)) || fail "no gizmo at the selected pine ($redBefore -> $redAfter red pixels)"
# The handles are shaded solids, not outlines: the red of the X arrow comes in many shades.
read -r redShades <<<"$(python3 "$measure" shades "$work/gizmo.xwd" 0 470 120 1280 720)"
above "$redShades" 6 || fail "the gizmo's X arrow is not shaded ($redShades shades of red)"
# The pointer over the X arrow lights it in the highlight colour (yellow).
read -r _ redX redY <<<"$(hue gizmo 0 470 120 1280 720)"
xdotool mousemove --window "$window" "$redX" "$redY"
shot_until hovered hue_more hovered 50 $(($(field "$(hue gizmo 50 470 120 1280 720)" 1) + 100)) 470 120 1280 720 || true
read -r yellowBefore yellowAfter <<<"$(hue_pair gizmo hovered 50 470 120 1280 720)"
above "$yellowAfter" $((yellowBefore + 100)) || fail "the hovered arrow is not highlighted ($yellowBefore -> $yellowAfter yellow pixels)"
# The rotate tool shows the rings (Y green, Z blue), the scale tool its handles.
at 60 283
rest
rings_shown() {
  hue_more rings 120 $(($(field "$(hue placed 120 470 120 1280 720)" 1) + 100)) 470 120 1280 720 &&
    hue_more rings 230 $(($(field "$(hue placed 230 470 120 1280 720)" 1) + 100)) 470 120 1280 720
}
shot_until rings rings_shown || true
read -r greenGizmo greenRings <<<"$(hue_pair placed rings 120 470 120 1280 720)"
read -r blueGizmo blueRings <<<"$(hue_pair placed rings 230 470 120 1280 720)"
above "$greenRings" $((greenGizmo + 100)) || fail "no green ring ($greenGizmo -> $greenRings)"
above "$blueRings" $((blueGizmo + 100)) || fail "no blue ring ($blueGizmo -> $blueRings)"
at 60 315
rest
shot_until scaling changed_more rings scaling 0 470 120 1280 720 || true
[ "$(changed rings scaling 470 120 1280 720)" != 0.00000 ] || fail "the scale tool shows the same gizmo as the rotate tool"
# Selecting nothing hides it again before the save.
at 60 219
press 1000 660
rest

# Save "hills": the tile folder's hills.tile in version 2, 8 x 8 cells, the pine in a cell's list.
at 282 18
retype 679 324 hills
shot saving
at 644 395
# The save is confirmed in a pop-up in the dialog's place; OK closes it.
popup_changed() { above "$(changed "$1" "$2" 380 260 900 460)" "$3"; }
shot_until confirmed popup_changed saving confirmed 0.05 >/dev/null || fail "no confirmation of the save was shown"
at 840 425
shot_until saved popup_changed confirmed saved 0.3 >/dev/null || fail "the save's confirmation did not close"
words() { od -An -tu4 -v "$tiles/hills.tile" | tr -s ' ' '\n' | sed '/^$/d'; }
read -r version width height <<<"$(words | sed -n '2p;3p;4p' | tr '\n' ' ')"
[ "$version $width $height" = "2 8 8" ] || fail "hills.tile is not a version 2 tile of 8 x 8 cells ($version $width $height)"
assets="$(words | awk 'NR > 9 && NR <= 9 + 64 * 41 { i = (NR - 10) % 41; if (i >= 21 && i <= 24) n += $1 } END { print n + 0 }')"
[ "$assets" -ge 1 ] || fail "the saved tile holds no asset"
# A new tile, then Load lists game.tile and hills.tile and reopens hills.tile with the same ground.
at 58 18
at 500 271
at 700 271
at 774 473
rest
shot_until blank changed_more saved blank 0 470 420 1280 720 || true
shot_settled blank || true
[ "$(changed saved blank 470 420 1280 720)" != 0.00000 ] || fail "the second New made no new tile"
at 170 18
at 600 226
at 774 510
rest
shot_until reopened eval 'above 0.01 "$(changed saved reopened 470 420 1280 720)"' || true
reopened="$(changed saved reopened 470 420 1280 720)"
above 0.01 "$reopened" || fail "the reopened tile does not show the saved ground ($reopened changed)"
# The game's tile: an error pop-up, the open tile kept.
at 170 18
at 600 198
at 774 510
await_line "$editor_log" "Could not load tile.*game.tile" || fail "loading the game's tile was not refused"
shot_until refused changed_more reopened refused 0.3 380 260 900 460 || true
popup="$(changed reopened refused 380 260 900 460)"
above "$popup" 0.3 || fail "no error pop-up for the game's tile ($popup changed)"
at 840 425
rest
shot_until dismissed eval 'above 0.01 "$(changed saved dismissed 470 420 1280 720)"' || true
kept="$(changed saved dismissed 470 420 1280 720)"
above 0.01 "$kept" || fail "the refused load changed the open tile ($kept changed)"
# F9 builds every shader again from its file; the scene looks the same afterwards.
xdotool key F9
await_line "$editor_log" "Reloading shaders" || fail "F9 did not reload the shaders"
shot_settled reloaded || true
redrawn="$(changed dismissed reloaded 470 420 1280 720)"
above 0.01 "$redrawn" || fail "the scene changed when the shaders were reloaded ($redrawn changed)"
# G held over the ground places the grid there: its lines, every 4 units, brighten the ground.
xdotool mousemove --window "$window" 640 620; sleep 0.5
hold_until g "$shot_deadline" eval 'shot grid; above "$(field "$(python3 "$measure" brightened "$work/reloaded.xwd" "$work/grid.xwd" 300 480 1000 720)" 1)" 0.05' || true
rest
shot_until grid eval 'above "$(field "$(python3 "$measure" brightened "$work/reloaded.xwd" "$work/grid.xwd" 300 480 1000 720)" 1)" 0.05' || true
read -r gridLines _ <<<"$(python3 "$measure" brightened "$work/reloaded.xwd" "$work/grid.xwd" 300 480 1000 720)"
above "$gridLines" 0.05 || fail "the placed grid draws no lines on the ground ($gridLines brightened)"
echo "PASS: converted, shown (ground $ground px), flown ($moved), painted ($under under the stroke, $elsewhere elsewhere); New, hill ($raised), slot 2 ($textured), green ($greenBefore -> $greenAfter), gizmo ($redBefore -> $redAfter red), saved ($assets assets), reopened ($reopened), refused (pop-up $popup), kept ($kept), shaders reloaded ($redrawn) and the grid placed ($gridLines)"
