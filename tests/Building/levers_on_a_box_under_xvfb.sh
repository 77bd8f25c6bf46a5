#!/usr/bin/env bash
# Switches and buttons on a dragged box in the real game program, the way a new player builds them,
# and a switch left on through a restart. Under Xvfb the game starts into its main menu and hosts a
# new Flat creative world (no save is prepared), and xdotool alone drives it:
#  - the inventory's search puts the switch, the button and the spotlight onto the quickbar;
#  - one drag over the ground with the plank block, out to the right and up, builds a wall of
#    planks: what one rectangle drag makes;
#  - a switch and a button on the wall's front face and on its top, each where the cross-hair is:
#    its preview shows by the cross-hair first, then the click builds it there;
#  - the spotlight on the front face, wired to the first switch with the connect tool's drag;
#  - E on the switch turns the light on; the game is ended (it saves as it goes), started again from
#    the command line with the save, and E on the switch puts the light out: it was still on.
# Clicks and key strokes are quick, a press and its release between two frames, as a player's.
# Usage: levers_on_a_box_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
mask_quickbar

# ---- A new Flat world hosted from the main menu -------------------------------------------------
pick_port 27300 27399
# A fast mouse turns a quarter in 250 pixels: 0.36 degrees a pixel.
settle_user host '"MouseSpeed": 2.0'
xdotool mousemove 640 360
start_menu 4731
find_host_window
new_world Levers 1
shot_settled arrived || true

# ---- From the inventory onto the quickbar ---------------------------------------------------------
xdotool key i; sleep 2
take lever 4; take button 5; take spotlight 6
xdotool mousemove 640 360; sleep 0.5
xdotool key i; sleep 2

# <key>: an item of the quickbar in hand in place of the handbook, once the server has answered.
take_item() {
  local put_away
  put_away="$(count "state=unequip")"
  xdotool key "$1"
  wait_count "state=unequip" $((put_away + 1)) || fail "the handbook was not put away for key $1"
}
# <shot> <what>: the item in hand shows its preview by the cross-hair, against the shot taken with
# the handbook in hand.
aim_box=(590 310 690 410)
preview_shown() {
  shot_until "preview_$1" changed_more "$1" "preview_$1" 0.005 "${aim_box[@]}" ||
    fail "no preview of $2 by the cross-hair"
}

# ---- One drag: a wall of planks ---------------------------------------------------------------------
# 60 mouse steps down the look ray meets the ground a little ahead. The plank block (key 3) pressed
# there and dragged to the right and up builds a wall across the view.
look 0 60
shot_settled ground || true
take_item 3
preview_shown ground "the plank block"
xdotool mousedown 1; sleep 1
look 15 0; look 15 0; look 15 0; look 15 0; look 0 -12; look 0 -12
xdotool mouseup 1
# "<pixels> <left> <top> <right> <bottom>" of the wall's warm (plank) pixels in a shot.
wall_box() { python3 "$measure" extent "$work/$1.xwd" warm 0 40 1280 590; }
wall_built() { above "$(field "$(wall_box "$1")" 1)" 6000; }
shot_until wall wall_built wall || fail "no wall of planks was built ($(wall_box wall))"
take_tool 1 || fail "the host did not take the handbook"

# <finder> [arguments]: the view turned until the cross-hair lies on the point the finder gives
# ("<pixels> <x> <y>" in a shot), within aim_within pixels, at most ten looks.
aim_within=5
aim_with() {
  local got x y dx dy
  for _ in $(seq 1 10); do
    shot_settled aim || true
    got="$("$1" aim "${@:2}")"
    above "$(field "$got" 1)" 40 || { echo "nothing to aim at in view ($1 ${*:2}: $got)"; return 1; }
    x="$(calc "int($(field "$got" 2))")" y="$(calc "int($(field "$got" 3))")"
    dx=$((x - 640)) dy=$((y - 360))
    [ "${dx#-}" -le "$aim_within" ] && [ "${dy#-}" -le "$aim_within" ] && return 0
    xdotool mousemove_relative -- "$(calc "round($dx / 5.2)")" "$(calc "round($dy / 5.2)")"; sleep 0.5
  done
  echo "the cross-hair did not settle on what $1 ${*:2} finds"; return 1
}
# <shot> <fraction across> <fraction down> [<pixels down>]: that point of the wall's box.
wall_point() {
  local got
  got="$(wall_box "$1")"
  echo "$(field "$got" 1) $(calc "$(field "$got" 2) + ($(field "$got" 4) - $(field "$got" 2)) * $2") $(calc "$(field "$got" 3) + ($(field "$got" 5) - $(field "$got" 3)) * $3 + ${4:-0}")"
}
aim_on() { aim_with wall_point "$@"; }
# The host walks up to the wall, the view kept on its middle, until the wall's box is 220 pixels
# tall: its top then shows as a strip above its front face.
for _ in $(seq 1 30); do
  aim_on 0.5 0.5 || fail "the wall went out of view"
  got="$(wall_box aim)"
  [ $(($(field "$got" 5) - $(field "$got" 3))) -ge 220 ] && break
  xdotool keydown w; sleep 0.3; xdotool keyup w
done

# <key> <shot> <what>: the item of that key built where the cross-hair is: its preview shows there,
# the click builds it (its model takes the preview's place), and the handbook comes back.
build_here() {
  shot_settled "$2" || true
  take_item "$1"
  preview_shown "$2" "$3"
  xdotool click 1
  shot_until "built_$2" changed_more "preview_$2" "built_$2" 0.02 "${aim_box[@]}" || fail "$3 was not built"
  take_tool 1 || fail "the host did not take the handbook"
}
# The front face low on the wall's left and in its middle, the top a few pixels under the wall's
# upper edge, each well clear of the parts built before it.
aim_on 0.08 0.75 || fail "the cross-hair did not reach the wall's front face"
build_here 5 switch_front "the switch on the front face"
aim_on 0.5 0.75 || fail "the cross-hair did not reach the wall's front face"
build_here 6 button_front "the button on the front face"
aim_on 0.3 0 8 || fail "the cross-hair did not reach the wall's top"
build_here 5 switch_top "the switch on the top"
aim_on 0.7 0 8 || fail "the cross-hair did not reach the wall's top"
build_here 6 button_top "the button on the top"
aim_on 0.9 0.6 || fail "the cross-hair did not reach the wall's right end"
build_here 7 light_front "the spotlight"

# ---- The connect tool wires the first switch to the light ----------------------------------------
# The switches' connection points show in the connect tool's colour (hue 266) while it is in hand.
# "<x0> <y0> <x1> <y1>" of the screen left of the wall's first third and below its middle: the first
# switch's, away from the switch on the top and the button.
front_left() {
  local p
  p="$(wall_point "$1" 0.3 0.5)"
  echo "0 $(calc "int($(field "$p" 3))") $(calc "int($(field "$p" 2))") 590"
}
# shellcheck disable=SC2046
switch_point() { hue "$1" 266 $(front_left "$1"); }
# The spotlight's connection point shows cyan (hue 190), right of the wall's last quarter. Under the
# cross-hair it is drawn pale, in no strong colour: once it has been seen, a point not found is the
# one under the cross-hair (the finder runs in a shell of its own, so a file remembers it).
light_point() {
  local got
  got="$(hue "$1" 190 "$(calc "int($(field "$(wall_point "$1" 0.75 0)" 2))")" 40 1280 590)"
  if above "$(field "$got" 1)" 40; then
    touch "$work/light_seen"
    echo "$got"
  elif [ -f "$work/light_seen" ]; then
    echo "41 640 360"
  else
    echo "$got"
  fi
}
take_tool 0 || fail "the host did not take the connect tool"
aim_with switch_point || fail "the cross-hair did not reach the switch"
xdotool mousedown 1
await_line "$host_log" "state=use_idle" || { xdotool mouseup 1; fail "the connect tool did not take the switch as its source"; }
aim_within=15 aim_with light_point || { xdotool mouseup 1; fail "the cross-hair did not reach the light while dragging"; }
xdotool mouseup 1
await_line "$host_log" "state=use_connect" || fail "the connect tool did not connect the switch to the light"

# ---- E turns the light on; it is still on after a restart -----------------------------------------
take_tool 1 || fail "the host did not take the handbook"
# shellcheck disable=SC2046
knob_point() { hue "$1" 0 $(front_left "$1"); }
# <when>: the switch's knob under the cross-hair. The view is first brought onto the wall's middle,
# so that the whole wall is in view and the knob, hanging under its front face low on the left,
# shows whole: from the light, or from the spot a restart puts the view at (level, the wall low
# in view), only a speck of it or none shows. A restart can also put the player nearer the wall,
# the knob then under the search band's lower edge (590, above the quickbar) with the view on the
# wall's middle: the view is then brought onto the wall's lower edge, and below it, so that the
# knob rises into the band; three rounds at most.
aim_knob() {
  local round aims=("0.5 0.5" "0.3 1" "0.3 1 60")
  for round in 0 1 2; do
    # shellcheck disable=SC2086
    aim_within=15 aim_on ${aims[$round]} || echo "the view did not settle on the wall at ${aims[$round]} $1"
    aim_with knob_point && return 0
  done
  fail "the cross-hair did not reach the switch's knob $1"
}
aim_knob "from the light"
shot_settled unlit || fail "the host's view did not settle at the switch"
xdotool key e
shot_until lit brightened "the lit light" unlit lit || fail "E did not turn the light on"
shot_settled lit || true
# The game saves on its way out; started again with its save from the command line.
save="$(grep -ao "Hosting .*/Save/Levers.db" "$host_log" | head -n 1 | sed 's/^Hosting //')"
[ -f "$save" ] || fail "the host's log names no save of the world ($save)"
end_game "$host_pid" "the host"
host_pid=""
grep -q "Saved\|saved" "$host_log" || echo "the host's log tells of no save on its way out"
start_host 4731 "$save"
find_host_window
shot_settled restarted || true
aim_knob "after the restart"
shot_settled still_lit || fail "the view did not settle at the switch after the restart"
# Still on, the light goes out at the first E: the ground by the wall darkens.
xdotool key e
shot_until put_out brightened "the light put out after the restart" put_out still_lit ||
  fail "the first E after the restart did not put the light out: the switch came back off"

expect_games_running
echo "PASS: a new Flat world hosted from the menu, a wall of planks from one drag, a switch and a button on its front face and on its top where the cross-hair was, the spotlight wired to the switch and lit with E, and still lit after the game was started again with its save"
