#!/usr/bin/env bash
# Destruction in the real game program, seen by the host and by a joined game. Under Xvfb the game
# hosts a save (written by the tests program) with a magenta foam beam across the walk at eye
# height 6 m ahead, and 46 m to the right of it a blue concrete wall with a demolition charge on
# its face and a red crate in front of it. A second game joins on a display of its own and stays
# at the spawn point; xdotool drives the host:
#  - at the beam the host turns a little to the left and swings the sledgehammer: the cell it hits
#    is cut out, the beam lies in two pieces, and both games show the gap;
#  - the host turns right and sprints at the charge until a kerb in front of the wall stops it;
#    coming near, it arms the charge, which goes off a second later: the joined game sees a hole
#    blown round the charge about as large as the charge's radius, and the crate thrown over away
#    from it; the host, near the charge, is pushed away too (its view of the wall changes while
#    nobody touches anything);
#  - debris goes only to players within 40 m: the joined game, 6 m from the cut beam, is sent
#    effects then, but only the explosion itself (which every player is sent) once the charge goes
#    off 46 m away, while the host is sent the charge's debris. Every game logs the effect records
#    it receives.
# Usage: demolition_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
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

# ---- The save, the host up to the beam and a second game at the spawn point ---------------------
start_at_beam 'DISABLED_DemolitionSave.Writes'

# ---- The sledgehammer cuts a cell out of the beam ------------------------------------------------
# The host stands against the middle of the beam; the joined game sees the beam to both sides of
# it. Turned 70 degrees to the left, the host's swing lands some 0.8 m to the left of where it
# stands, clear of its own figure for the joined game.
# The joined game draws the beam in late on a loaded machine: its picture is taken until the beam
# lies whole left of the host.
whole() { [ "$(field "$(pieces client_uncut "${band[@]}")" 1)" = 1 ]; }
shot_until --client client_uncut whole || fail "the joined game does not see the whole beam left of the host: $(pieces client_uncut "${band[@]}")"
uncut="$(pieces client_uncut "${band[@]}")"
take_tool 2 || fail "the host did not take the sledgehammer"
xdotool mousemove_relative -- -778 0
# The crosshair covers about a tenth of the middle box.
aimed() { above "$(magenta_part aimed "${centre[@]}")" 0.85; }
shot_until aimed aimed && shot_settled aimed && aimed ||
  fail "the host does not aim at the beam: $(magenta_part aimed "${centre[@]}") magenta in the middle"
before_hit="$(magenta_part aimed "${centre[@]}")"
client_effects_before_hit="$(effects "$client_log")"
# A click: one swing (a button held on into the swing queues a second).
xdotool click 1
# The joined game trails the host: its picture is taken until it shows the beam in two pieces.
in_two() { [ "$(field "$(pieces client_cut "${band[@]}")" 1)" = 2 ]; }
shot_until --client client_cut in_two || true
# Seen this much at a slant, the cut cell's gap shows the cut faces: the middle changes, the
# rest of the picture does not. The host's picture is taken until the middle has changed.
cut_in_middle() { above "$(changed aimed cut "${centre[@]}")" 0.3; }
shot_until cut cut_in_middle || true
after_hit="$(changed aimed cut "${centre[@]}")"
elsewhere="$(changed aimed cut)"
cut="$(pieces client_cut "${band[@]}")"
echo "the host's view changed by $after_hit where it aimed, $elsewhere in all; the joined game's beam: $uncut before, $cut after"
if grep -q "Hit request from user .* refused" "$host_log"; then fail "the host refused the hit: $(grep 'Hit request' "$host_log" | tail -n 1)"; fi
above "$after_hit" 0.3 && above 0.1 "$elsewhere" || fail "the sledgehammer did not cut the beam where the host aimed"
[ "$(field "$cut" 1)" = 2 ] || fail "the joined game does not show the beam in two pieces: $cut"
# The joined game's log shows the records some time after its picture shows the cut.
more_effects() { above "$(effects "$1")" "$2"; }
wait_until "effect records in the joined game's log after the cut" more_effects "$client_log" "$client_effects_before_hit" ||
  fail "the joined game, near the cut, was sent no effects"

# ---- To the wall: the charge goes off ----------------------------------------------------------
# Both face the wall: the host turns to the right of the beam's line, the joined game a quarter
# to the right.
xdotool keydown s; sleep 0.3; xdotool keyup s
xdotool mousemove_relative -- 1778 0
DISPLAY="$client_display" xdotool mousemove_relative -- 1000 0
# A busy joined game takes the turn a while later: its picture is taken until it shows the wall,
# and then until it holds still.
wall_in_sight() { above "$(field "$(python3 "$measure" hue "$work/client_wall.xwd" 240)" 1)" 2000; }
shot_until --client client_wall wall_in_sight ||
  fail "the joined game did not turn to the wall: $(python3 "$measure" hue "$work/client_wall.xwd" 240) blue"
shot_settled --client client_wall || fail "the joined game's view of the wall did not settle"
host_effects_before="$(effects "$host_log")"
client_effects_before="$(effects "$client_log")"
# The host sprints at the charge until a kerb 2 m in front of it stops it, within the charge's
# reach (3 m). The charge's explosion and then its debris are the first things after the cut that
# send the host effects. The host lets go of the keys as soon as the debris comes (more than the
# one record of the explosion itself), and is pushed back from the kerb.
xdotool keydown shift keydown w
wait_until "the charge's debris in the host's log" more_effects "$host_log" "$(( host_effects_before + 1 ))"
xdotool keyup w keyup shift
above "$(effects "$host_log")" "$host_effects_before" || fail "the charge did not go off"
# The explosion's record reaches the joined game's log a while after it went off.
wait_until "the explosion's record in the joined game's log" more_effects "$client_log" "$client_effects_before" || true
host_effects_after="$(effects "$host_log")"
client_effects_after="$(effects "$client_log")"
echo "effect records: host $host_effects_before before the charge went off, $host_effects_after after; joined game $client_effects_before, $client_effects_after"
above "$host_effects_after" "$host_effects_before" || fail "the host, next to the charge, was sent no debris"
# Every player is sent the explosion itself (its flash and shake), only the near ones its debris.
[ "$client_effects_after" = "$(( client_effects_before + 1 ))" ] || fail "the joined game, 46 m from the charge, was sent debris"
# The hole, as the joined game sees it: the blue pixels that went, against the wall they were in.
# Dust and flying pieces in front of the wall hide more of it for a while, longer on a machine
# that runs the game slower than the clock: the picture is taken again until the hole's outline
# holds still between two pictures (at most 60 s).
# The host, pushed back in front of the hole, steps aside to its right, away from the crate and
# past the wall's end, so that its name over its head hides nothing of the wall in the joined
# game's picture: it holds D until the hole's outline holds still while it walks (the host no
# longer crosses the wall), and the outline is then awaited again with the host standing.
xdotool keydown d; sleep 1.5
hole="" outline="" settled=0 start=$SECONDS walking=1
while [ $((SECONDS - start)) -lt "$shot_deadline" ]; do
  client_shot client_blown
  hole="$(python3 "$measure" hole "$work/client_wall.xwd" "$work/client_blown.xwd" 240 0)"
  now="$(echo "$hole" | cut -d' ' -f2-5)"
  if [ -n "$outline" ] && python3 - "$outline" "$now" <<'PY'
import sys
a, b = ([float(x) for x in v.split()] for v in sys.argv[1:3])
sys.exit(0 if all(abs(p - q) <= 2 for p, q in zip(a, b)) else 1)
PY
  then
    [ "$walking" = 1 ] || { settled=1; break; }
    xdotool keyup d; walking=0
  fi
  outline="$now"
  sleep 1
done
[ "$walking" = 0 ] || xdotool keyup d
shot blown
echo "the joined game's hole: $hole ($([ "$settled" = 1 ] && echo "held still after $((SECONDS - start)) s" || echo "still changing after $shot_deadline s"))"
above "$(field "$hole" 1)" 400 || fail "the joined game shows no hole in the wall"
# In metres: across, high, its middle along the wall (the charge is at 5.5 m) and its top (the
# charge's middle is 1 m up). The volume is made of boxes: the hole is about as wide as the
# radius's cube (3 m) and reaches about the radius above the charge.
sizes="$(python3 - "$hole" <<'PY'
import sys
v = [float(x) for x in sys.argv[1].split()]
x0, y0, x1, y1, wx0, wy0, wx1, wy1 = v[1:9]
sy, sz = 6.0 / max(1.0, wx1 - wx0), 4.0 / max(1.0, wy1 - wy0)   # metres per pixel along and up
# Facing +x, the wall's left end on the screen is its end at y = 8.5 m.
print(f"{(x1 - x0) * sy:.2f} {(y1 - y0) * sz:.2f} {8.5 - ((x0 + x1) / 2 - wx0) * sy:.2f} {(wy1 - y0) * sz:.2f}")
PY
)"
echo "the hole in metres: $(field "$sizes" 1) across, $(field "$sizes" 2) high, its middle at $(field "$sizes" 3) along the wall, its top $(field "$sizes" 4) up"
inside() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[2]) <= float(sys.argv[1]) <= float(sys.argv[3]) else 1)' "$@"; }
inside "$(field "$sizes" 1)" 2.0 4.0 && inside "$(field "$sizes" 3)" 4.5 6.5 && inside "$(field "$sizes" 4)" 1.8 3.3 ||
  fail "the hole is not the charge's: $sizes"

# The crate, pushed away from the charge: standing, it is taller than wide for the joined game;
# thrown over, it lies along the push, wider than tall, and its middle has gone to the left (away
# from the charge, which is to its right) and down.
# The joined game hears of the crate's fall from the host: its picture is taken until the crate
# lies (or the deadline has passed).
crate_before="$(python3 "$measure" colour "$work/client_wall.xwd" ff0000)"
extent() { python3 -c 'import sys; v = [float(x) for x in sys.argv[1].split()]; print(v[6] - v[5] + 1, v[4] - v[3] + 1)' "$1"; }
lies() { local e; e="$(extent "$(python3 "$measure" colour "$work/client_blown.xwd" ff0000)")"; above "$(field "$e" 1)" "$(field "$e" 2)"; }
shot_until --client client_blown lies || true
crate_after="$(python3 "$measure" colour "$work/client_blown.xwd" ff0000)"
echo "the crate for the joined game (pixels, middle, top, bottom, left, right): $crate_before before, $crate_after after"
above "$(field "$crate_before" 1)" 100 || fail "the joined game does not see the crate"
above "$(field "$crate_after" 1)" 100 || fail "the joined game no longer sees the crate"
standing="$(extent "$crate_before")" lying="$(extent "$crate_after")"
above "$(field "$standing" 2)" "$(calc "$(field "$standing" 1) * 1.5")" || fail "the crate does not stand before the charge goes off: $standing"
above "$(field "$lying" 1)" "$(field "$lying" 2)" || fail "the crate was not thrown over by the charge: $standing wide and high before, $lying after"
above "$(field "$crate_before" 2)" "$(calc "$(field "$crate_after" 2) + 5")" || fail "the crate did not go away from the charge: $crate_before before, $crate_after after"
above "$(field "$crate_after" 3)" "$(field "$crate_before" 3)" || fail "the crate did not come down: $crate_before before, $crate_after after"

expect_games_running
echo "PASS: the sledgehammer cut the beam for both games, the charge blew its hole and pushed the crate, and only the near player was sent its debris"
