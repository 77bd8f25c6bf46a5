#!/usr/bin/env bash
# A scripted explosion seen by a joined game. Under Xvfb the game hosts a save (written by the
# tests program) with a magenta foam tower 9 m ahead and 2.5 m to the right, a demolition charge on
# its face towards the walk, and a red wall 30 m ahead across the view. A second game joins on a
# display of its own, with the view's shake switched on, and stays at the spawn point. The host
# then walks ahead past the tower, which arms the charge; it goes off a second later. The joined
# game is sent the explosion and its debris: magenta chips fly out of the tower (seen where none
# lies once the view is at rest), the tower has a hole, and while the explosion lasts the view shakes
# (the red wall's top or left edge moves in the picture), to come back to rest where it was.
# Usage: charge_effects_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when
# Xvfb, xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

# The effect records a game's log says it received, in all.
effects() {
  local all
  all="$({ grep -o 'Effect records received: [0-9]* ([0-9]* in all)' "$1" || true; } | tail -n 1 | sed 's/.*(\([0-9]*\) in all)/\1/')"
  echo "${all:-0}"
}

# Measures of the joined game's shots: "tower <shot>" gives the tower's magenta pixels and the box
# round them; "outside <shot> <box> <rows> <columns> [<rest shot>]" the magenta pixels well outside
# that box, with the wall's top <rows> and its left edge <columns> from where they were, leaving
# out those that are magenta in <rest shot> as well (chips lying where they came to rest); "top
# <shot>" the first picture row in which the red wall shows across a few pixels and the wall's
# left edge, "<row> <column>".
scene() {
  python3 - "$game_run_support" "$work" "$@" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import screen_measure as m
work, what, name = sys.argv[2], sys.argv[3], sys.argv[4]
shot = m.Shot(f"{work}/{name}.xwd")
if what == "tower":
    box = [shot.width, shot.height, -1, -1]
    count = 0
    for y, x0, rs, gs, bs in shot.rows():
        for i, (r, g, b) in enumerate(zip(rs, gs, bs)):
            if m.is_magenta(r, g, b):
                x = x0 + 2 * i
                box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
                count += 1
    print(count, *box)
elif what == "outside":
    # A shaken view moves the near tower about three times as far as the far wall's top (the
    # shake moves the eye, it does not turn it): the box follows by the wall's shift, the rest is
    # margin.
    x0b, y0b, x1b, y1b, rows, columns = (int(v) for v in sys.argv[5:11])
    y0b, y1b = y0b + 3.2 * rows, y1b + 3.2 * rows
    x0b, x1b = x0b + 3.2 * columns, x1b + 3.2 * columns
    resting = set()
    if len(sys.argv) > 11:
        for y, x0, rs, gs, bs in m.Shot(f"{work}/{sys.argv[11]}.xwd").rows():
            resting.update((x0 + 2 * i, y) for i, (r, g, b) in enumerate(zip(rs, gs, bs)) if m.is_magenta(r, g, b))
    count = 0
    for y, x0, rs, gs, bs in shot.rows():
        for i, (r, g, b) in enumerate(zip(rs, gs, bs)):
            x = x0 + 2 * i
            if x0b - 28 <= x <= x1b + 28 and y0b - 14 <= y <= y1b + 14:
                continue
            count += m.is_magenta(r, g, b) and (x, y) not in resting
    print(count)
else:
    # The wall's top row and left edge, to the pixel: found on every second row and pixel, then
    # each pixel of the rows there. A few rows below the top the wall's left part is bare: no
    # figure or name stands before it.
    def reds(y):
        row = shot.pixels[y * shot.stride:(y + 1) * shot.stride]
        return [x for x, (r, g, b) in enumerate(zip(row[shot.r::4], row[shot.g::4], row[shot.b::4]))
                if m.of_hue(r, g, b, 0)]
    top = next((y for y, x0, rs, gs, bs in shot.rows()
                if sum(m.of_hue(r, g, b, 0) for r, g, b in zip(rs, gs, bs)) >= 5), -1)
    if top < 0:
        print(-1, -1)
    else:
        top = next(y for y in range(max(top - 2, 0), top + 1) if len(reds(y)) >= 5)
        lefts = sorted(xs[0] for xs in (reds(top + d) for d in (6, 12, 18)) if xs)
        print(top, lefts[len(lefts) // 2] if lefts else -1)
PY
}

# ---- The save, the host a few steps ahead, a second game joined at the spawn point -------------
write_save VORLIX_DEMOLITION_SAVE_PATH 'DISABLED_DemolitionSave.WritesAChargeBesideTheWalk'
pick_port 26900 26999
settle_user host
settle_user client '"CameraShake": 1'

xdotool mousemove 640 360
start_host 4301 "$work/world.db"
find_host_window
# Out of the spawn point, not yet within the charge's reach: W is held half a second and on
# until the view has changed (a busy machine walks less far in the same time), or the joined
# player appears inside the host.
shot_settled spawn || fail "the host's view did not settle"
xdotool keydown w; sleep 0.5
walked() { shot walking; changed_more spawn walking 0.05; }
wait_until "the host's view to change by 0.05 while W is held" walked || true
xdotool keyup w

start_second_display
DISPLAY="$client_display" xdotool mousemove 640 360
join_game 4302
find_client_window

# The joined game draws the world in late on a loaded machine: its picture is taken once it shows
# the tower and holds still.
tower_seen() { above "$(field "$(scene tower before)" 1)" 300; }
shot_until --client before tower_seen || true
shot_settled --client before || true
tower="$(scene tower before)"
read -r top_before left_before <<<"$(scene top before)"
echo "the joined game sees the tower as $tower (pixels, box), the wall's top at row $top_before and its left edge at $left_before"
above "$(field "$tower" 1)" 300 || fail "the joined game does not see the tower: $tower"
above "$top_before" 20 || fail "the joined game does not see the wall's top: $top_before"
above "$left_before" 20 || fail "the joined game does not see the wall's left edge: $left_before"
# How far the wall's top or left edge lies from where it was, in pixels: <row> <column>. The
# shake moves the eye up and down, sideways and to and fro: the top follows the first, the left
# edge the others. Two loaded cores draw a frame every second or two, and the explosion's shake
# lasts under a second: the one or two frames drawn while it lasts catch its swing at any point,
# and often neither edge far.
wall_moved() {
  local dt=$(( $1 - top_before )) dl=$(( $2 - left_before ))
  dt=${dt#-} dl=${dl#-}
  echo $(( dt > dl ? dt : dl ))
}
box=("$(field "$tower" 2)" "$(field "$tower" 3)" "$(field "$tower" 4)" "$(field "$tower" 5)")
outside_before="$(scene outside before "${box[@]}" 0 0)"
effects_before="$(effects "$client_log")"

# ---- The host walks past the tower; the charge goes off ------------------------------------------
# Shots of the joined game one after the other while the host walks, until a few seconds after
# the joined game was sent the explosion; the host stops when it is.
xdotool keydown w
went=""
for i in $(seq -w 1 90); do
  client_shot "during_$i"
  if [ -z "$went" ] && above "$(effects "$client_log")" "$effects_before"; then
    went="$i"
    xdotool keyup w
  fi
  if [ -n "$went" ] && [ $(( 10#$i - 10#$went )) -ge 16 ]; then break; fi
done
xdotool keyup w
last="$i"
effects_after="$(effects "$client_log")"
echo "effect records of the joined game: $effects_before before, $effects_after after (from shot ${went:-none} of $last)"
[ -n "$went" ] || fail "the charge did not go off, or the joined game was sent nothing of it"
# The dust settles and the view comes back to rest.
shot_settled --client after || true
read -r top_after left_after <<<"$(scene top after)"

# ---- What the joined game showed ---------------------------------------------------------------
# Debris: chips of the tower's colour flying well clear of it, at places where none lies once
# the view is at rest. Two loaded cores draw a frame every second or two: one or two of them
# catch the chips in flight, and some chips come to rest on the ground outside the tower, so
# chips flying are told from those by the picture at rest, not by counts before and after.
most_flying=0 most_moved=0
# From the first shot: the records may trail the picture by seconds on a loaded machine.
for i in $(seq -w 1 "$last"); do
  i="$(printf '%02d' "$((10#$i))")"
  read -r top left <<<"$(scene top "during_$i")"
  [ "$top" -ge 0 ] || top="$top_before"
  [ "$left" -ge 0 ] || left="$left_before"
  flying="$(scene outside "during_$i" "${box[@]}" "$(( top - top_before ))" "$(( left - left_before ))" after)"
  moved="$(wall_moved "$top" "$left")"
  [ "$flying" -gt "$most_flying" ] && most_flying="$flying"
  [ "$moved" -gt "$most_moved" ] && most_moved="$moved"
  echo "shot $i: $flying magenta pixels outside the tower where none lies at rest, the wall's top at row $top, its left edge at $left"
done
outside_after="$(scene outside after "${box[@]}" "$(( top_after - top_before ))" "$(( left_after - left_before ))")"
tower_after="$(scene tower after)"
echo "magenta outside the tower: $outside_before before, at most $most_flying flying meanwhile, $outside_after at rest after"
echo "the wall's top and left edge: $top_before $left_before before, moved by up to $most_moved pixels, $top_after $left_after after"
echo "the tower: $(field "$tower" 1) magenta pixels before, $(field "$tower_after" 1) after"
above "$most_flying" 15 || fail "the joined game showed no debris flying out of the tower"
above "$(calc "$(field "$tower" 1) * 0.9")" "$(field "$tower_after" 1)" || fail "the tower has no hole for the joined game"
# The shake: the view moved while the explosion lasted and came back to rest where it was.
above "$most_moved" 2 || fail "the joined game's view did not shake"
settled="$(wall_moved "$top_after" "$left_after")"
above 3 "$settled" || fail "the joined game's view did not come back to rest: the wall's top and left edge at $top_before $left_before before, $top_after $left_after after"

expect_games_running
echo "PASS: the joined game showed the charge's debris, the hole in the tower and the shake of its view"
