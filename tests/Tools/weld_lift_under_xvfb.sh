#!/usr/bin/env bash
# A player's first creations in the real game program, from the main menu on: under Xvfb, with
# xdotool alone, a new user hosts a NEW Flat creative world (no save is written for the run) and
#  - drags the weld tool from the inventory's tool column onto the hotbar;
#  - places the lift, builds a block on its top (the ghost stands there first) and places the lift
#    again elsewhere, which sets the block down loose; a second block goes the same way;
#  - welds the first loose block to the second (it comes to stand on its top): the tool
#    asks for the weld and the two stand as one creation;
#  - walks into the welded pair while a second game joined to the world looks on: the joined game
#    sees the two blocks moved alike and still face to face, and the host finds the pair again;
#  - the lift picks the creation up whole and carries it, one body on the lift;
#  - uses the lift: the export screen saves the creation as a blueprint, Delete clears the lift,
#    and the library's Build puts the blueprint back onto the lift.
# Usage: weld_lift_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

pick_port
settle_user host
save="$work/host/.local/share/Osterik/Vandrel/User/DefaultUser/Save/Forge.db"
[ ! -e "$save" ] || fail "a save of that name exists before the run"

# Mouse motion: 1000 pixels turn the view by a quarter, sideways or up and down.
turn() { xdotool mousemove_relative -- "$1" "$2"; sleep 0.6; }
# A click: a press and release between two frames counts.
press() { xdotool click 1; sleep 0.5; }
# A point of the screen from fractions of a box: <left> <top> <width> <height> <fx> <fy>.
at() { python3 -c "import sys; l,t,w,h,fx,fy=map(float,sys.argv[1:]); print(int(l+w*fx), int(t+h*fy))" "$@"; }
# Waits up to two minutes for the host's log to hold the line at least n times: <line> <n>.
await() {
  local start=$SECONDS
  until [ "$(grep -c -- "$1" "$host_log" || true)" -ge "$2" ]; do
    kill -0 "$host_pid" 2>/dev/null || return 1
    [ $((SECONDS - start)) -lt 120 ] || { echo "waited 120 s for '$1' ($2 times)"; return 1; }
    sleep 0.5
  done
}
# Retakes the screen until the box changed by more than the fraction against an earlier shot:
# <shot> <earlier shot> <fraction> <box...>; 60 s at most, and says what it waited for.
until_changed() {
  local name="$1" earlier="$2" least="$3" start=$SECONDS got
  shift 3
  while :; do
    shot "$name"
    got="$(field "$(changes "$earlier" "$name" "$@")" 1)"
    above "$got" "$least" && { echo "$name: $got of the box changed after $((SECONDS - start)) s"; return 0; }
    [ $((SECONDS - start)) -lt 60 ] || { echo "$name: waited 60 s for more than $least of ($*) to change from $earlier, got $got"; return 1; }
    sleep 0.5
  done
}

# A click at a point of the 1280 x 720 window.
gui_click() { xdotool mousemove --sync "$1" "$2"; sleep 0.3; xdotool click 1; sleep 0.5; }
# Replaces the text of the edit box under the point: <x> <y> <text> [<box x0 y0 x1 y1>]. A screen
# is drawn, and its line logged, before a slow game takes clicks on it, so a click can miss the box
# just opened; given the box, the text is typed again until the box shows a change (more than
# retype_least of it, 0.002 unless set: a box's blinking caret alone changes less), three times
# at most.
retype() {
  local round
  for round in 1 2 3; do
    [ "$#" -ge 7 ] && shot retype_before
    gui_click "$1" "$2"
    xdotool key End; for _ in $(seq 1 40); do xdotool key BackSpace; done
    xdotool type --delay 60 "$3"; sleep 0.5
    [ "$#" -ge 7 ] || return 0
    shot_deadline=10 shot_until retype_typed changed_more retype_before retype_typed "${retype_least:-0.002}" "${@:4:4}" && return 0
    echo "the box at $1 $2 did not take '$3' (round $round)"
  done
  fail "the box at $1 $2 did not take '$3'"
}

# ---- New game from the main menu: Creative, a name, Flat, Create --------------------------------
xdotool mousemove 640 360
start_menu 6711
find_host_window
panel=(0 317 256 403)
# shellcheck disable=SC2046
click $(at "${panel[@]}" 0.14 0.235)
new=(281 216 717 504)
game_panel=(281 292 717 428)
# shellcheck disable=SC2046
click $(at "${new[@]}" 0.13 0.08)
# The page's name box, dark over the lit ground behind the menu, shows once the page is drawn;
# its left end, where the name shows, has nothing of the drifting scene behind it.
page_drawn() { [ $((16#$(python3 "$measure" pixel "$work/$1.xwd" 560 312 | cut -c3-4))) -lt 64 ]; }
shot_until new_game_page page_drawn new_game_page || fail "the new game page did not show"
# shellcheck disable=SC2046
retype_least=0.01 retype $(at "${game_panel[@]}" 0.49 0.05) "Forge" 455 295 600 330
# shellcheck disable=SC2046
click $(at "${game_panel[@]}" 0.03 0.16 | awk '{print $1 + 45, $2 + 43}')
# shellcheck disable=SC2046
click $(at "${game_panel[@]}" 0.86 0.87)
await "Hosting .*/Save/Forge.db" 1 || fail "Create did not host the new world"
await "Load finished" 2 || fail "the new world did not finish loading"
await "Showing welcome message" 1 || fail "the new world did not greet the player"
sleep 2
# The welcome window's Close button.
click 640 470
shot start

# ---- From the inventory onto the hotbar: the weld tool and a red brick block ---------------------
# In the 1120 x 660 panel the weld tool is the fifth cell of the tool column, at (131, 345), and the
# brick block the fifth of the item grid's first row, at (512, 158); the hotbar's cells are 60 px
# apart from (258, 635): the weld tool goes to the eighth, the brick to the fourth.
xdotool key i
until_changed inventory start 0.4 80 60 1200 600 || fail "the inventory key did not open the inventory"
drag_through xdotool 131 345 150 400 200 450 300 500 400 550 500 600 600 630 678 635
drag_through xdotool 512 158 500 250 480 350 460 450 445 550 440 630 438 635
xdotool key i; sleep 1
until_changed hotbar start 0.2 650 607 706 663 || fail "the weld tool did not land on the hotbar"
until_changed hotbar start 0.1 410 607 466 663 || fail "the brick block did not land on the hotbar"

# ---- The lift, and a block built on its top --------------------------------------------------------
# <shot>: the lift's preview or the lift itself, orange, fills the middle of the view.
lift_ahead() { above "$(field "$(hue "$1" 38 500 200 800 520)" 1)" 8000; }
# Places the lift where the view meets the ground, aims the block of hotbar cell <key> at the
# lift's top, waits for its ghost there and builds it; then looks down as before: <name> <key>.
# <shot>: the ghost of a block (hue 68) stands on the lift's top in the middle of the view.
ghost_on_top() { above "$(field "$(hue "$1" 68 560 250 720 380)" 1)" 300; }
# <shot> <block>: that block stands on the lift's top.
built_on_top() { above "$(field "$(seek "$1" "$2" 540 220 740 380)" 1)" 300; }
lift_and_ghost() {
  xdotool key 9
  shot_until "$1_lift_aimed" lift_ahead "$1_lift_aimed" || fail "no lift preview ahead ($1)"
  sleep 1.5
  press
  xdotool key "$2"; sleep 0.5
  turn 0 -75
  shot "$1_top"
  turn 0 -1; turn 0 1
  shot_until "$1_ghost" ghost_on_top "$1_ghost" || fail "no ghost of the block on the lift's top ($1)"
  press
  shot_until "$1_built" built_on_top "$1_built" "$3" || fail "the block was not built on the lift ($1)"
  turn 0 75
}
# The blocks and the lift in a shot: "<pixels> <centre x> <centre y> ..." of the red brick block
# (hue 13) or the yellow block (its own hue and saturation: the lift's orange is near in hue but
# deeper): <shot> brick|yellow [box].
seek() {
  case "$2" in
    brick) hue "$1" 13 "${@:3}" ;;
    yellow) colour "$1" d3b44a "${@:3}" ;;
  esac
}
# <block> [box]: the view turned until the middle of that block's pixels lies under the cross-hair
# (0.75 mouse counts per pixel), at most ten looks, each once the turned view holds still. A block
# at the edge of the view shows only a part of itself: the view turns onto that part, which brings
# the rest in.
aim_at() {
  local got x y
  for _ in $(seq 1 10); do
    shot_settled aim || true
    got="$(seek aim "$@")"
    above "$(field "$got" 1)" 20 || { echo "nothing of the $1 in view: $got"; return 1; }
    x="$(field "$got" 2)"; y="$(field "$got" 3)"
    above "$(field "$got" 1)" 150 &&
      python3 -c "import sys; sys.exit(0 if abs($x - 640) < 8 and abs($y - 360) < 8 else 1)" && return 0
    turn "$(calc "int(($x - 640) * 0.75)")" "$(calc "int(($y - 360) * 0.75)")"
  done
  echo "the cross-hair did not settle on the $1"; return 1
}
below_horizon=(0 150 1280 600)

# The first lift ahead and down; the brick block on it. The next lift, placed further right, sets
# the block down where it stood; a yellow block goes on that lift and is set down by a third lift
# placed far to the right.
turn 0 250
lift_and_ghost first 4 brick
turn 300 0
lift_and_ghost second 7 yellow
turn 700 0
xdotool key 9
shot_until third_lift_aimed lift_ahead third_lift_aimed || fail "no lift preview ahead (third)"
sleep 1.5
press
# The weld tool in hand: the lift's preview, which hides what lies ahead, goes away.
equipped="$(count "state=equip")"
xdotool key 8
await "state=equip" $((equipped + 1)) || fail "the host did not take the weld tool"
turn -1000 0
aim_at yellow "${below_horizon[@]}" || fail "no loose yellow block in view"
shot yellow_loose
aim_at brick "${below_horizon[@]}" || fail "no loose brick block in view"
shot brick_loose
# "<x> <y>" of the middle of a block's pixels below the horizon in a shot: <shot> <block>.
spot() { local got; got="$(seek "$1" "$2" "${below_horizon[@]}")"; echo "$(field "$got" 2) $(field "$got" 3)"; }
# ---- The weld: the brick block's face pressed, released over the yellow block --------------------
aim_at brick "${below_horizon[@]}" || fail "the brick block went out of view"
shot weld_aimed
xdotool mousedown 1
await "state=begin2" 1 || { xdotool mouseup 1; fail "the weld tool did not take the brick block's face"; }
# Held, the view turns onto the yellow block's top face until the preview shows the brick block's
# ghost on it, in the valid colour (hue 218). Standing on it, the brick makes the pair two blocks
# tall: a walking player steps up onto a creation one block high instead of pushing it.
ghost_shown() { above "$(field "$(hue "$1" 218 "${below_horizon[@]}")" 1)" 1500; }
previewed=0
for _ in $(seq 1 12); do
  # Each look gives the turned view 15 s to show the ghost before turning on.
  shot_deadline=15 shot_until weld_preview ghost_shown weld_preview && { previewed=1; break; }
  # The top face, seen from above, is the upper part of the block's pixels.
  read -r x y <<<"$(seek weld_preview yellow "${below_horizon[@]}" | awk '{ print $2, int($4 + 0.15 * ($5 - $4)) }')"
  [ "$x" != -1 ] || break
  turn "$(calc "int(($x - 640) * 0.75)")" "$(calc "int(($y - 360) * 0.75)")"
done
[ "$previewed" = 1 ] || { xdotool mouseup 1; fail "no weld preview over the yellow block"; }
xdotool mouseup 1
await "state=end2" 1 || fail "the weld tool did not ask for the weld over the yellow block"
# The brick block now stands on the yellow one: their middles close together.
# <shot>: the distance in pixels between the middles of the two blocks.
apart() {
  local a b
  read -r a b <<<"$(spot "$1" brick)"
  python3 -c "import sys; x, y, u, v = map(float, sys.argv[1:]); print(int(((x - u) ** 2 + (y - v) ** 2) ** 0.5))" \
    "$a" "$b" $(spot "$1" yellow)
}
welded_close() { above 120 "$(apart "$1")"; }
shot_until welded welded_close welded || fail "the brick block does not stand on the yellow one after the weld ($(apart welded) pixels apart)"
echo "welded: the two blocks' middles $(apart welded) pixels apart, $(apart brick_loose) before"

# ---- Pushed as one: the welded pair walked into, seen by a joined game ---------------------------
# The handbook in hand draws nothing by the cross-hair, which the weld tool marks in yellow.
xdotool key 1; sleep 1.5
# The joining player appears where the host stands: the host steps to the left first, so that it
# walks into the pair across the joined game's view, not along it.
xdotool keydown a; sleep 0.5; xdotool keyup a
settle_user client
start_second_display
DISPLAY="$client_display" xdotool mousemove 640 360
join_game 6712
find_client_window
xdotool windowfocus --sync "$window"
# "<brick pixels> <x> <y> <yellow pixels> <x> <y> <brick outside> <yellow outside>" of a shot, in
# one pass: the pixels of each block in the box, and of those the ones outside the second box:
# <shot> <box> [<second box>].
blocks() {
  python3 - "$measure" "$work/$1.xwd" "${@:2}" <<'PY'
import os, sys
sys.path.insert(0, os.path.dirname(sys.argv[1]))
import screen_measure as m
box = tuple(int(v) for v in sys.argv[3:7])
inner = tuple(int(v) for v in sys.argv[7:11]) if len(sys.argv) >= 11 else None
yellow = m.of_colour("d3b44a")
found = {"brick": [0, 0, 0, 0], "yellow": [0, 0, 0, 0]}
for y, x0, reds, greens, blues in m.Shot(sys.argv[2]).rows(box):
    for i, (r, g, b) in enumerate(zip(reds, greens, blues)):
        kind = "brick" if m.of_hue(r, g, b, 13) else "yellow" if yellow(r, g, b) else None
        if kind is None:
            continue
        x = x0 + 2 * i
        f = found[kind]
        f[0] += 4; f[1] += x; f[2] += y
        if inner and not (inner[0] <= x < inner[2] and inner[1] <= y < inner[3]):
            f[3] += 4
out = []
for kind in ("brick", "yellow"):
    n, sx, sy, _ = found[kind]
    out += [n, f"{sx * 4 / n:.1f}" if n else -1, f"{sy * 4 / n:.1f}" if n else -1]
print(*out, found["brick"][3], found["yellow"][3])
PY
}
# Both blocks in view, their middles close: at most 1.25 times the size of a block apart (two
# blocks face to face, seen from the side, stand one block's size apart). The size is the larger
# block's: a character standing before the pair may hide part of one block: <blocks output>.
face_to_face() {
  python3 - "$@" <<'PY'
import sys
nb, xb, yb, ny, xy, yy = (float(v) for v in sys.argv[1:7])
if nb < 40 or ny < 40:
    print(f"not both blocks in view: {nb:.0f} and {ny:.0f} pixels"); sys.exit(1)
apart = ((xb - xy) ** 2 + (yb - yy) ** 2) ** 0.5
size = max(nb, ny) ** 0.5
print(f"{apart:.0f} pixels apart, a block {size:.0f} pixels across")
sys.exit(0 if apart < 1.25 * size else 1)
PY
}
# The joined game's quickbar holds icons in the blocks' colours: it counts in no measure there.
client_blocks() { VORLIX_SHOT_MASK="176 598 832 668" blocks "$@"; }
# "<pixels> <left> <top> <right> <bottom>" of a character's warm (skin, shirt) or cool (trousers)
# pixels: <shot> warm|cool [box].
extent() { python3 "$measure" extent "$work/$1.xwd" "${@:2}"; }
# Both blocks' pixels together, of a blocks output.
both() { calc "$(field "$1" 1) + $(field "$1" 4)"; }
# "<x> <y>" of the middle of both blocks' pixels together, of a blocks output.
pair_middle() {
  python3 -c "import sys; nb, xb, yb, ny, xy, yy = map(float, sys.argv[1:7]); n = nb + ny
print(int((nb * xb + ny * xy) / n), int((nb * yb + ny * yy) / n))" "${@:1:6}"
}
client_world=(0 0 1280 720)
# From the spawn point the joined player turns to the pair, which stands a quarter of a quarter
# turn to the right, and looks down until it stands well above the quickbar. Where the host's
# step aside ended sets where the joined player appears: on a loaded machine the pair may show
# elsewhere, and the view turns onto it.
pair_high() { python3 -c "import sys; sys.exit(0 if 0 < float(sys.argv[1]) < 540 and 0 < float(sys.argv[2]) < 540 else 1)" \
  $(client_blocks "$1" "${client_world[@]}" | cut -d' ' -f3,6); }
DISPLAY="$client_display" xdotool mousemove_relative -- 250 200
looked=0
for _ in $(seq 1 5); do
  shot_deadline=30 shot_until --client client_looked_down pair_high client_looked_down && { looked=1; break; }
  seen="$(client_blocks client_looked_down "${client_world[@]}")"
  above "$(both "$seen")" 300 || break
  # shellcheck disable=SC2086
  read -r x y <<<"$(pair_middle $seen)"
  DISPLAY="$client_display" xdotool mousemove_relative -- "$(calc "int(($x - 640) * 0.75)")" "$(calc "int(($y - 420) * 0.75)")"
done
[ "$looked" = 1 ] ||
  fail "the joined game does not see the pair above its quickbar: $(client_blocks client_looked_down "${client_world[@]}")"
shot_settled --client client_rest || true
rest="$(client_blocks client_rest "${client_world[@]}")"
echo "the joined game sees the pair at rest: $rest"
face_to_face $rest || fail "the joined game does not see the welded pair face to face: $rest"
# The box about the pair at rest in the joined game's view, half a block's size wider on each side:
# the top-heavy pair tips as it is shoved, and a small push is a push.
read -r rest_box <<<"$(python3 - $rest <<'PY'
import sys
nb, xb, yb, ny, xy, yy = (float(v) for v in sys.argv[1:7])
margin = 0.5 * max(nb, ny) ** 0.5
print(int(min(xb, xy) - margin), int(min(yb, yy) - margin), int(max(xb, xy) + margin), int(max(yb, yy) + margin))
PY
)"
# The host's pictures are measured below the horizon and above the quickbar, whose icons have the
# blocks' colours.
# Yellow is counted only near the brick block: the lifts' lit faces pass for the yellow block.
host_blocks() {
  local brick box
  brick="$(hue "$1" 13 "${below_horizon[@]}")"
  box="$(python3 - ${brick} "${below_horizon[@]}" <<'PY'
import sys
n, x, y = (float(v) for v in sys.argv[1:4])
l, t, r, b = (int(v) for v in sys.argv[-4:])
# The hue's count is of every second pixel both ways: its root is half the block's size.
if n < 10:
    print(l, t, r, b)
else:
    m = 5 * n ** 0.5
    print(max(l, int(x - m)), max(t, int(y - m)), min(r, int(x + m)), min(b, int(y + m)))
PY
)"
  # shellcheck disable=SC2086
  blocks "$1" $box
}
seek_pair() {
  local got
  got="$(host_blocks "$1")"
  python3 -c "import sys; nb, xb, yb, ny, xy, yy = map(float, sys.argv[1:7]); n = nb + ny
print(int(n), f'{(nb * xb + ny * xy) / n:.1f}', f'{(nb * yb + ny * yy) / n:.1f}') if n else print('0 -1 -1')" $got
}
seek() {
  case "$2" in
    brick) hue "$1" 13 "${@:3}" ;;
    yellow) colour "$1" d3b44a "${@:3}" ;;
    pair) seek_pair "$1" ;;
  esac
}
# The host aims at the middle between the two blocks.
aim_at pair || fail "the host does not see the pair it is to push"
shot host_rest
host_rest="$(host_blocks host_rest)"
echo "the host sees the pair: $host_rest; $(face_to_face $host_rest || true)"
# The host walks at the pair in short steps, turned back onto its middle before each while it is
# in view, until the joined game sees most of both blocks' pixels away from where they stood (the
# host passing in front of them hides some, but shows none elsewhere). The pair is thrown ahead
# faster than the host walks, so each step's push is seen apart from the next.
# Or, with both blocks in view, until each block's middle moved by more than half a block. Or
# until the pair is out of the joined game's view altogether, thrown beyond its edges, while
# nothing of the host (its skin, shirt or trousers) stands where the pair stood.
# shellcheck disable=SC2086
pushed_away() {
  client_shot client_pushing
  python3 - $rest $(client_blocks client_pushing "${client_world[@]}" $rest_box) \
    "$(field "$(extent client_pushing warm $rest_box)" 1)" "$(field "$(extent client_pushing cool $rest_box)" 1)" <<'PY'
import sys
v = [float(x) for x in sys.argv[1:]]
rest, now, host = v[0:8], v[8:16], v[16] + v[17]
seen = now[0] + now[3]
outside = now[6] + now[7]
if seen > 300 and outside > 0.6 * seen:
    sys.exit(0)
if seen < 0.05 * (rest[0] + rest[3]) and host == 0:
    sys.exit(0)
size = max(rest[0], rest[3]) ** 0.5
moved = [((now[i + 1] - rest[i + 1]) ** 2 + (now[i + 2] - rest[i + 2]) ** 2) ** 0.5 for i in (0, 3)]
sys.exit(0 if now[0] >= 40 and now[3] >= 40 and min(moved) > 0.5 * size else 1)
PY
}
# Met off its middle, the pair tips and the host slides past it or steps onto it, and from there
# short steps at the brick below the view push nothing. After eight steps close to the pair
# without a push, the host steps well back, looks level again and turns onto the pair's middle
# before it walks in anew.
back_off() {
  xdotool keydown s; sleep 0.9; xdotool keyup s; sleep 0.5
  if [ "$pitched" -gt 0 ]; then turn 0 "-$pitched"; fi
  pitched=0 close=0 last_seen=0 longer=1
  aim_at pair || echo "step $steps: the host backed off and does not see the pair"
}
# Close by, the brick shows three times as large as where the walk began.
near_brick="$(calc "3 * $(field "$host_rest" 1)")"
steps=0 pitched=0 last_seen=0 longer=1 close=0 squared=0
until pushed_away; do
  steps=$((steps + 1))
  [ "$steps" -le 80 ] || fail "80 steps into the pair did not push it away in the joined game's view"
  # Steered by the brick block alone: close by, the lift's lit faces pass for yellow. The walk
  # must meet the pair nearly head on: a character that meets a block more than a few centimetres
  # off its middle slides round it and pushes nothing. So the view is turned onto the brick after
  # every step, and also down, which keeps the brick in sight until the host stands at the pair.
  shot "host_step_$steps"
  got="$(host_blocks "host_step_$steps")"
  echo "step $steps: the host sees $got"
  # Out of sight, the pair is under the host or behind it (a character that meets a block that
  # tips as it is shoved can step onto it, and stands on what it does not push): the host steps
  # back until it sees the brick again. Looking down steeply, the view holds little but the
  # ground at the host's feet: it looks up again as it steps back.
  key=s; step=0.2
  if above "$(field "$got" 1)" "$near_brick"; then close=$((close + 1)); fi
  if [ "$close" -gt 8 ]; then back_off; continue; fi
  if above "$(field "$got" 1)" 100; then
    dx="$(calc "int(($(field "$got" 2) - 640) * 0.75)")"
    dy="$(calc "int(($(field "$got" 3) - 360) * 0.75)")"
    if [ "$dx" != 0 ] || [ "$dy" != 0 ]; then turn "$dx" "$dy"; fi
    pitched=$((pitched + dy))
    # Close by and well off the view's middle, the brick is met off its middle if the host walks
    # on: it looks again, turned square onto it, before the next step (twice at most in a row).
    if above "$(field "$got" 1)" "$near_brick" && [ "$squared" -lt 2 ] &&
      above "$(calc "abs($(field "$got" 2) - 640)")" 80; then
      squared=$((squared + 1))
      continue
    fi
    squared=0
    # Short steps once the brick is near. A slow machine draws few frames while the key is held
    # and the host hardly moves: a step that did not bring the brick nearer makes the next one
    # twice as long, up to eight times.
    key=w
    if above "$(field "$got" 1)" 6000; then step=0.12; else step=0.3; fi
    if [ "$last_seen" -gt 0 ] && above "$(calc "1.05 * $last_seen")" "$(field "$got" 1)"; then
      longer=$((longer < 8 ? longer * 2 : 8))
    else
      longer=1
    fi
    last_seen="$(field "$got" 1)"
    step="$(calc "$step * $longer")"
  else
    last_seen=0
  fi
  if [ "$key" = s ] && [ "$pitched" -gt 0 ]; then
    up=$((pitched < 200 ? pitched : 200))
    turn 0 "-$up"
    pitched=$((pitched - up))
  fi
  xdotool keydown "$key"; sleep "$step"; xdotool keyup "$key"; sleep 0.5
done
echo "the joined game saw the pair pushed away after $steps steps"
# Measured in flight: thrown far, the pair may roll out of the joined game's view before it
# comes to rest, and a welded pair is drawn from one body, face to face however it moves. One
# block may pass behind the host: the joined game looks again until it sees both.
for _ in $(seq 1 20); do
  pushed="$(client_blocks client_pushing "${client_world[@]}")"
  above "$(field "$pushed" 1)" 40 && above "$(field "$pushed" 4)" 40 && break
  sleep 0.3
  client_shot client_pushing
done
cp "$work/client_pushing.xwd" "$work/client_pushed.xwd"
echo "the joined game sees the pair pushed: $pushed"
# The moves are measured only while both blocks are in the unturned view. Thrown out of the joined
# game's view, the pair is sought by the joined player turning right in eighths of a turn; the two
# blocks stand face to face in any view, which is checked below.
in_view=0
above "$(field "$pushed" 1)" 40 && above "$(field "$pushed" 4)" 40 && in_view=1
turned=0
if above 40 "$(both "$pushed")"; then
  for _ in $(seq 1 8); do
    DISPLAY="$client_display" xdotool mousemove_relative -- 500 0
    turned=$((turned + 1))
    sleep 1
    shot_settled --client client_pushed || true
    pushed="$(client_blocks client_pushed "${client_world[@]}")"
    above "$(both "$pushed")" 300 && break
  done
  echo "the pair was thrown out of the joined game's view; turned $turned eighths of a turn, it sees: $pushed"
fi
[ "$in_view" = 1 ] || echo "a block of the pair is out of the joined game's view: its moves are not measured"
[ "$in_view" = 0 ] || python3 - $rest $pushed <<'PY' || fail "the two blocks did not move as one in the joined game's view"
import sys
v = [float(x) for x in sys.argv[1:]]
(nb, xb, yb, ny, xy, yy), (mb, ub, vb, my, uy, vy) = v[0:6], v[8:14]
db = ((ub - xb) ** 2 + (vb - yb) ** 2) ** 0.5
dy = ((uy - xy) ** 2 + (vy - yy) ** 2) ** 0.5
diff = ((ub - xb - uy + xy) ** 2 + (vb - yb - vy + yy) ** 2) ** 0.5
apart = ((xb - xy) ** 2 + (yb - yy) ** 2) ** 0.5
print(f"pushed: the brick block moved {db:.0f} pixels, the yellow one {dy:.0f}; their moves differ by {diff:.0f}")
# The pair may turn as it goes: its blocks' moves may differ by up to the distance between them.
sys.exit(0 if db > 20 and dy > 20 and diff < 0.3 * max(db, dy) + 1.2 * apart else 1)
PY
# Thrown towards the joined player, the pair may come to lie at the edge of its view with a block
# out of it, even at its feet under the view's bottom edge: the joined player steps back while the
# pair lies low in its view and turns aside onto it while it lies by a side edge, and looks again.
# The moves above are measured before it moves. Turned down, a view that already looks down steeply
# loses what lies at the player's feet.
for _ in $(seq 1 6); do
  face_to_face $pushed >/dev/null && break
  above "$(both "$pushed")" 40 || break
  # shellcheck disable=SC2086
  read -r x y <<<"$(pair_middle $pushed)"
  echo "the joined game sees the pair at the edge of its view: $pushed"
  if [ "$y" -gt 540 ]; then
    DISPLAY="$client_display" xdotool keydown s; sleep 0.3; DISPLAY="$client_display" xdotool keyup s
  fi
  if [ "$x" -lt 320 ] || [ "$x" -gt 960 ]; then
    DISPLAY="$client_display" xdotool mousemove_relative -- "$(calc "int(($x - 640) * 0.75)")" 0
  fi
  sleep 1
  shot_settled --client client_pushed || true
  pushed="$(client_blocks client_pushed "${client_world[@]}")"
done
face_to_face $pushed || fail "the blocks do not stand face to face after the push in the joined game's view: $pushed"
# The host walked where the pair stood, and the pair was thrown aside: on a fast machine the host
# passes it and it lies beside or behind the host. The host looks up as far as it looked down on
# the way and turns right in sixteenths of a turn until the pair is in view, looking down a little
# more after each whole turn.
found=0
for look in "$((-pitched))" 150 150; do
  turn 0 "$look"
  for _ in $(seq 1 16); do
    shot_settled host_pushed || true
    host_pushed="$(host_blocks host_pushed)"
    above "$(field "$host_pushed" 1)" 150 && { found=1; break 2; }
    turn 250 0
  done
done
[ "$found" = 1 ] || fail "the host does not find the pushed pair, turning about: $host_pushed"
# Aimed by the brick: thrown beside a lift, the pair lies where the lift's lit faces pass for the
# yellow block.
aim_at brick "${below_horizon[@]}" || fail "the host does not aim at the pushed pair"
# In short steps, without touching it, the host goes back to about as far from the pair as it
# stood when it welded: within the lift's reach, and far enough for the lift's preview, which
# stands where the view meets the ground, to leave it in sight.
# The distance is told by both blocks' pixels together: the pair may lie on its side or upside
# down, where one block hides much of the other. The view follows the brick sideways and up or
# down, so that the pair stays in sight.
welded_size="$(both "$(host_blocks welded)")"
steps=0
while :; do
  shot near
  got="$(host_blocks near)"
  above "$(field "$got" 1)" 40 || fail "the host lost sight of the pushed pair: $got"
  if above "$(both "$got")" "$(calc "1.5 * $welded_size")"; then key=s
  elif above "$(calc "0.7 * $welded_size")" "$(both "$got")"; then key=w
  else break; fi
  steps=$((steps + 1))
  [ "$steps" -le 30 ] || fail "30 steps did not bring the host back to the pushed pair"
  turn "$(calc "int(($(field "$got" 2) - 640) * 0.75)")" "$(calc "int(($(field "$got" 3) - 360) * 0.75)")"
  xdotool keydown "$key"; sleep 0.2; xdotool keyup "$key"; sleep 0.5
done
# The view turned down or up onto the pair: walked into, it may lie at the foot of the view.
aim_at brick "${below_horizon[@]}" || fail "the host does not see the pushed pair"


# ---- One creation: the lift picks both up, carries them and raises them together -----------------
xdotool key 9; sleep 1.5
aim_at brick "${below_horizon[@]}" || fail "the welded creation went out of view"
press
turn -250 -60
shot_until carried lift_ahead carried || fail "no lift preview with the carried creation"
sleep 1.5
press
# The lift tool put away: its preview no longer covers the lift.
xdotool key 8; sleep 1.5
# The blocks' places on the lift are taken from a picture of the turned view: on a loaded
# machine the turn can be drawn frames after it was made, and a picture from before it would
# measure the rise against the wrong view.
shot_settled before_look_up || true
turn 0 -60
shot_until looked_up changed_more before_look_up looked_up 0.05 || fail "the view did not turn up to the lift"
shot_settled looked_up || true
# <shot>: the brick and the yellow block both stand above the lift.
both_on_lift() {
  above "$(field "$(seek "$1" brick 400 100 880 520)" 1)" 150 && above "$(field "$(seek "$1" yellow 400 100 880 520)" 1)" 150
}
shot_until on_lift both_on_lift on_lift || fail "the lift does not hold both blocks"
xdotool keydown Up; sleep 0.4; xdotool keyup Up
# <shot>: both blocks' middles stand higher than on the lowered lift. Raised, the brick block on top
# reaches above the horizon: the whole view above the quickbar is measured. The two rises are not
# compared: the yellow block's faces towards the host lie in shade, and most of the yellow measured
# is the lift's platform, whose rise in the picture differed from the brick's by a third; the
# brick stands on the yellow block, which stands on the platform.
raise_spot() { local got; got="$(seek "$1" "$2" 0 0 1280 600)"; echo "$(field "$got" 2) $(field "$got" 3)"; }
raised_together() {
  python3 - $(raise_spot on_lift brick) $(raise_spot on_lift yellow) $(raise_spot "$1" brick) $(raise_spot "$1" yellow) <<'PY'
import sys
by, yy, bh, yh = (float(v) for v in sys.argv[2::2])
rise_b, rise_y = by - bh, yy - yh
print(f"raised: the brick block by {rise_b:.0f} pixels, the yellow one by {rise_y:.0f}")
sys.exit(0 if rise_b > 15 and rise_y > 15 else 1)
PY
}
shot_until raised raised_together raised || fail "the lift did not raise the two blocks as one"

# ---- The lift's creation screen: export as a blueprint ------------------------------------------
# The cross-hair rests on the lift's base, which the player uses.
use_key() { xdotool key e; }
use_key
await "Export screen opened on lift .* with 1 bodies" 1 || fail "using the lift did not open the export screen on one body"
sleep 1
shot export_open
# The name box and the description box, as the creation screens' run finds them.
retype 400 136 "Welded pair" 256 120 762 150
retype 890 300 "A brick block welded to a yellow one" 778 197 1004 537
gui_click 336 576
await "Blueprint saved: " 1 || fail "the save did not complete"
folder="$(sed -n "s/.*Blueprint saved: '\(.*\)'.*/\1/p" "$host_log" | tail -n 1)"
echo "saved in $folder"
python3 - "$folder" <<'PY' || fail "the blueprint folder is not as saved"
import json, os, sys
folder = sys.argv[1]
description = json.load(open(os.path.join(folder, "description.json")))
assert description["name"] == "Welded pair" and description["type"] == "Blueprint", description
creation = json.load(open(os.path.join(folder, "blueprint.json")))
bodies = creation.get("bodies") or []
assert len(bodies) == 1, f"blueprint.json holds {len(bodies)} bodies"
shapes = sum(len(body.get("childs", body.get("shapes", []))) for body in bodies)
print(f"blueprint.json: one body of {shapes} shapes; icon.png {os.path.getsize(os.path.join(folder, 'icon.png'))} bytes")
PY
await "Import screen opened with 1 blueprints" 1 || fail "the import screen did not open on the save"

# ---- Import: the lift cleared from the export screen, the blueprint built back on it -------------
xdotool key Escape
await "Import screen closed" 1 || fail "Escape did not close the library"
sleep 1
use_key
await "Export screen opened on lift" 2 || fail "the export screen did not open again"
sleep 1
gui_click 509 576
sleep 1
gui_click 587 400
await "Clearing lift" 1 || fail "Delete did not clear the lift"
shot_until cleared eval '! both_on_lift cleared' || fail "the creation is still on the lift after Delete"
use_key
await "Import screen opened with 1 blueprints" 2 || fail "the empty lift did not open the library"
sleep 2
retype 260 100 "Welded"
sleep 1
shot library
gui_click 517 582
await "Importing creation: .*blueprint.json" 1 || fail "Build sent nothing"
shot_until imported both_on_lift imported || fail "the blueprint was not built back onto the lift"
use_key
await "Export screen opened on lift .* with 1 bodies" 3 || fail "the imported creation does not stand on the lift as one body"

expect_games_running
echo "PASS: a new Flat world from the main menu; the weld tool and a brick block from the inventory onto the hotbar; blocks built on the lift and set down loose; the brick welded onto the yellow block, lifted and raised with it as one body; exported from the lift's creation screen and built back onto the lift from the library; walked into, the welded pair moved as one, face to face, seen by a joined game"
