#!/usr/bin/env bash
# Pieces that split off and fall, in the real game program and in a game that joined it. Under Xvfb
# the game hosts a save (written by the tests program) with a magenta foam beam floating across the
# walk at eye height 6 m ahead, held by nothing. A second game joins on a display of its own and
# stays at the spawn point; xdotool drives the host, which turns a little to the left and swings
# the sledgehammer: the cell it hits is cut out and both pieces of the beam fall to the ground.
# The joined game must keep drawing them while they fall and once they lie on the ground.
# Usage: falling_pieces_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

# ---- The save, the host up to the beam and a second game at the spawn point ---------------------
start_at_beam 'DISABLED_DemolitionSave.WritesAFloatingBeam' 26600 26699

# ---- The sledgehammer cuts the beam; its pieces fall --------------------------------------------
# The joined game draws the beam in late on a loaded machine: its picture is taken until the beam
# lies whole.
whole() { [ "$(field "$(pieces client_uncut "${band[@]}")" 1)" = 1 ]; }
shot_until --client client_uncut whole || fail "the joined game does not see the whole beam"
shot_settled --client client_uncut && whole || fail "the joined game does not see the whole beam"
uncut="$(python3 "$measure" magenta "$work/client_uncut.xwd")"
take_tool 2 || fail "the host did not take the sledgehammer"
xdotool mousemove_relative -- -778 0
# The crosshair covers about a tenth of the middle box.
aimed() { above "$(magenta_part aimed "${centre[@]}")" 0.85; }
shot_until aimed aimed || fail "the host does not aim at the beam"
xdotool click 1
# "<pixels> <centre x> <centre y> <top> <bottom>" of the magenta the joined game shows.
# <shot> <pixels>: the beam's lowest magenta lies more than so many pixels below the whole beam's.
lower() { above "$(field "$(python3 "$measure" magenta "$work/$1.xwd")" 5)" "$(( $(field "$uncut" 5) + $2 ))"; }
# <shot>: more than half the whole beam's magenta shows.
most() { above "$(field "$(python3 "$measure" magenta "$work/$1.xwd")" 1)" "$(calc "$(field "$uncut" 1) * 0.5")"; }
# Falling: the pieces have left where the beam hung, and are seen. At a few frames a second the
# first picture after the cut may already be the landing, where the joined game's correction
# blends from its own fall, carried on past the ground, to the host's resting place and shows the
# pieces partly sunk into the ground for a moment: the picture is taken again until they show. Fallen: they lie on the ground, still.
falling_seen() { lower client_falling 5 && most client_falling; }
shot_until --client client_falling falling_seen || true
shot_until --client client_fallen lower client_fallen 40 || true
shot_settled --client client_fallen || true
falling="$(python3 "$measure" magenta "$work/client_falling.xwd")"
fallen="$(python3 "$measure" magenta "$work/client_fallen.xwd")"
shot fallen
echo "the joined game's beam: $uncut whole, $falling a second after the cut, $fallen once fallen"
grep -q "Hit request from user .* refused" "$host_log" && fail "the host refused the hit"
# Lying on the ground 6 m ahead, the pieces show below the horizon, lower than the beam hung.
above "$(field "$fallen" 5)" "$(( $(field "$uncut" 5) + 40 ))" || fail "the beam did not fall for the joined game: $uncut, then $fallen"
# Nothing of the beam may vanish on the way: the pieces are seen while they fall and on the ground.
above "$(field "$falling" 1)" "$(calc "$(field "$uncut" 1) * 0.5")" || fail "the joined game lost the falling pieces: $uncut, then $falling"
above "$(field "$fallen" 1)" "$(calc "$(field "$uncut" 1) * 0.5")" || fail "the joined game lost the fallen pieces: $uncut, then $fallen"
expect_games_running
echo "PASS: the cut beam fell in pieces, and the joined game drew them falling and on the ground"
