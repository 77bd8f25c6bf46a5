#!/usr/bin/env bash
# The local player in the real game program. Under Xvfb the game hosts a save with a magenta tower
# straight ahead and a seat at its foot (written by the tests program), a second game joins it on
# a display of its own, and xdotool drives the host:
#  - the jump key lifts the view: the tower's foot moves on the screen;
#  - holding W walks towards the tower: it grows from screenshot to screenshot;
#  - mouse motion turns the view: the tower moves sideways, and back;
#  - the Camera key V switches to third person and back; zoomed out with C the own character
#    stands at the centre, in other poses while it walks;
#  - the joined game's picture changes while the host walks;
#  - E at the seat sits the character down, seen from behind: the character is drawn in the seat,
#    for the host and for the joined game.
# Usage: walk_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb, xdotool
# or xwd is missing, unless CI is set: there a missing tool fails the run. VORLIX_SHOTS=<folder>
# keeps the screenshots as PNG pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

# ---- The save, the two players and their settings --------------------------------------------
write_save VORLIX_LANDMARK_SAVE_PATH 'DISABLED_LandmarkSave.Writes'
pick_port
# The mouse keeps its usual speed: a quarter turn takes 1000 pixels of motion, more than the
# window is wide, which only relative mouse motion allows.
settle_user host
settle_user client

# The pointer waits in the middle of the screen: once the game is played, the mouse reports
# motion only, and a jump of the pointer would turn the view.
xdotool mousemove 640 360
start_host 4101 "$work/world.db"
find_host_window

# "<pixels> <centre x> <centre y> <top> <bottom>" of the tower in a shot.
tower() { python3 "$measure" magenta "$work/$1.xwd"; }
# Whether the tower has more pixels in a shot than a count: <shot> <pixels>.
tower_more() { above "$(field "$(tower "$1")" 1)" "$2"; }

# ---- Standing still, the picture stays --------------------------------------------------------
# The loading screen stays up after the load until the first play frame is drawn, and it holds
# still as well: the picture is looked at once the play screen shows the tower. A loaded machine
# may still be drawing the world in then: the picture holds still within the deadline.
shot_until still2 tower_more still2 1000 || fail "the tower is not in sight: $(tower still2)"
shot_settled still2 || fail "the picture changes while nobody touches anything"
start="$(tower still2)"
above "$(field "$start" 1)" 1000 || fail "the tower is not in sight: $start"

# ---- The jump key lifts the view: the tower's foot sinks on the screen ------------------------
# Taken from where the game starts, while the tower's foot is well inside the picture (walked up
# to it, a fast machine's tower fills the picture). Held until the view rises, as a finger taps
# it: a press and release within one frame is no jump.
foot="$(field "$start" 5)"
sunk() { above "$(field "$(tower jump)" 5)" "$(calc "$foot + 6")"; }
xdotool keydown space
jumped=0; shot_until jump sunk || jumped=1
xdotool keyup space
echo "tower foot: standing $foot, while jumping $(field "$(tower jump)" 5)"
[ "$jumped" = 0 ] || fail "the jump key did not lift the view"

# Landed, the picture holds still again before the walk.
shot_settled landed || fail "the picture did not hold still after the jump"
start="$(tower landed)"

# ---- W walks towards the tower: it grows ------------------------------------------------------
# W is held until the tower has grown in two pictures, one after the other.
a0="$(field "$start" 1)"
xdotool keydown w
shot_until walk1 tower_more walk1 "$a0" || { xdotool keyup w; fail "the tower did not grow while W was held: $a0 $(tower walk1)"; }
a1="$(field "$(tower walk1)" 1)"
shot_until walk2 tower_more walk2 "$a1" || { xdotool keyup w; fail "the tower did not grow on while W was held: $a0 $a1 $(tower walk2)"; }
xdotool keyup w
a2="$(field "$(tower walk2)" 1)"
echo "tower pixels while walking: $a0 $a1 $a2"

# ---- The mouse turns the view: the tower moves sideways, and back -----------------------------
shot_settled level || fail "the picture did not hold still after the walk"
# W is let go once a picture has been taken and measured: on a slow machine that takes long
# enough for the walk to reach the tower, which then fills the view and no turn moves its
# middle. Short steps back with S bring its sides into the picture again.
steps=0
for _ in $(seq 1 30); do
  above 400000 "$(field "$(tower level)" 1)" && break
  xdotool keydown s; sleep 0.2; xdotool keyup s
  steps=$((steps + 1))
  shot_settled level || fail "the picture did not hold still after a step back"
done
before="$(tower level)"
echo "steps back: $steps, tower $before"
above 400000 "$(field "$before" 1)" || fail "stepping back did not bring the tower's sides into view: $before"
# <shot> <least> <most>: the tower's middle lies between two columns.
tower_x_within() { python3 -c 'import sys; x = float(sys.argv[1]); sys.exit(0 if float(sys.argv[2]) <= x <= float(sys.argv[3]) else 1)' "$(field "$(tower "$1")" 2)" "$2" "$3"; }
xdotool mousemove_relative -- 240 0
shot_until turned tower_x_within turned -1 "$(calc "$(field "$before" 2) - 80")" || true
turned="$(tower turned)"
xdotool mousemove_relative -- -240 0
shot_until back tower_x_within back "$(calc "$(field "$before" 2) - 15")" "$(calc "$(field "$before" 2) + 15")" || true
back="$(tower back)"
echo "tower centre x: $(field "$before" 2) turned $(field "$turned" 2) back $(field "$back" 2)"
above "$(field "$before" 2)" "$(python3 -c "print($(field "$turned" 2) + 80)")" ||
  fail "turning right did not move the tower to the left: $before / $turned"
above 15 "$(python3 -c "print(abs($(field "$back" 2) - $(field "$before" 2)))")" ||
  fail "turning back did not bring the tower back: $before / $back"

# ---- A second game joins, on a display of its own -----------------------------------------------
# It starts only now: a new player appears at the spawn point, and the host has left it. Its log
# is the one newer than its start.
start_second_display
join_game 4102

# ---- Zoomed out, the own character stands at the centre -----------------------------------------
shot first_person
centre=(440 160 840 720)
# The Camera key (V) switches to third person, where the own character stands at the centre, and
# back to first person.
xdotool key v
camera_shows_character() { above "$(changed first_person camera_third "${centre[@]}")" 0.05; }
shot_until camera_third camera_shows_character || fail "the Camera key did not switch to third person"
xdotool key v
camera_back() { above 0.02 "$(changed first_person camera_first "${centre[@]}")"; }
shot_until camera_first camera_back || fail "the Camera key did not switch back to first person"
for _ in 1 2 3; do xdotool key c; sleep 0.2; done
zoomed_out() { above "$(changed first_person third_person "${centre[@]}")" 0.05; }
shot_until third_person zoomed_out || fail "zoomed out, the centre of the picture did not change: no own character"
# Turned a quarter to the right, the view is the bare plain: there only the character changes
# while it walks. The joined game, at the spawn point behind, sees it walk across its view.
xdotool mousemove_relative -- 1000 0
shot_settled stand1 || fail "the host's view did not settle after the turn"
sleep 0.5; shot stand2
shot_settled --client client_still1 || fail "the joined game's view did not settle"
sleep 0.5; client_shot client_still2
# The idle motion changes the box a little; a walking pose (at two moments) changes it more. A
# model drawn in its bind pose stays the same throughout: the camera follows it. W is held until
# both are seen, and the joined game has shown the host walking. The joined game is looked at
# first: the host walks out of its view within seconds, while the host's own camera follows it.
standing="$(changed stand1 stand2 "${centre[@]}")"
client_idle="$(changed client_still1 client_still2)"
posed() { above "$(changed stand2 "$1" "${centre[@]}")" "$(calc "$standing + 0.03")"; }
client_walking() { above "$(changed client_still2 client_walk)" "$(calc "$client_idle + 0.002")"; }
out_start="$(date +%s.%N)"
xdotool keydown w
client_walked=0; shot_until --client client_walk client_walking || client_walked=1
first_pose=0; shot_until pose1 posed pose1 || first_pose=1
sleep 0.3
second_pose=0; shot_until pose2 posed pose2 || second_pose=1
xdotool keyup w
out_time="$(calc "$(date +%s.%N) - $out_start")"
echo "character box changed: standing $standing, walking $(changed stand2 pose1 "${centre[@]}") and $(changed stand2 pose2 "${centre[@]}")"
[ "$first_pose" = 0 ] && [ "$second_pose" = 0 ] || fail "the character did not take a walking pose"
echo "joined game's picture changed: idle $client_idle, while the host walked $(changed client_still2 client_walk)"
[ "$client_walked" = 0 ] || fail "the joined game did not show the host walking"
# About the same walk back (the tower walk below goes on until the tower stops it), and a quarter
# turn to face the tower again.
xdotool mousemove_relative -- -2000 0
sleep 0.5; xdotool keydown w; sleep "$out_time"; xdotool keyup w
xdotool mousemove_relative -- 1000 0
# A busy machine walks back a different way than out: steps to the side bring the tower to the
# middle of the view again, so the walk ahead meets it.
for _ in $(seq 1 40); do
  shot_settled facing 0.02 || true
  facing="$(tower facing)"
  above "$(field "$facing" 1)" 1000 || fail "back from the walk, the tower is not in sight: $facing"
  x="$(field "$facing" 2)"
  if above 600 "$x"; then xdotool keydown a; sleep 0.25; xdotool keyup a
  elif above "$x" 680; then xdotool keydown d; sleep 0.25; xdotool keyup d
  else break; fi
done
echo "back from the walk, the tower stands at $(field "$facing" 2) across"

# ---- Up to the tower, and into the seat at its foot ---------------------------------------------
# In first person again (X zooms in).
for _ in 1 2 3; do xdotool key x; sleep 0.2; done
sleep 0.5
# W is held until the character stands against the tower: the tower grows until it fills the
# view about a metre from its face, and the walk goes on 1.5 s past that. A fixed time falls short
# when a busy machine runs the game's ticks slower than the clock.
xdotool keydown w; sleep 2
shot approach; grown="$(field "$(tower approach)" 1)"
walk_start=$SECONDS
while [ $((SECONDS - walk_start)) -lt "$shot_deadline" ]; do
  sleep 1.5; shot approach; now="$(field "$(tower approach)" 1)"
  above "$now" "$(calc "$grown * 1.01")" || break
  grown="$now"
done
sleep 1.5
xdotool keyup w
# The seat is a quarter turn to the left, on its block a little below the eyes.
xdotool mousemove_relative -- -1000 112
shot_settled at_seat || fail "the view did not settle at the seat"
xdotool key e
await_line "$host_log" "The player sat down" || fail "E at the seat did not sit the character down"
sat_down() { above "$(changed at_seat sat)" 0.02; }
shot_until sat sat_down || true
# The joined game hears of the seat over the network and draws the seated pose some frames later.
client_shows_shirt() { above "$(field "$(hue "$1" 26)" 1)" 30; }
shot_until --client client_seated client_shows_shirt client_seated || true
grep -q "The player sat down" "$host_log" || fail "E at the seat did not sit the character down"
above "$(changed at_seat sat)" 0.02 || fail "sitting down did not change the view"
# Seated, the view starts zoomed out behind the character. Turned to the tower, over the
# character's shoulder (the other way the tower's corner stops the camera at its head), the
# character sits in the seat in the middle of the picture: its orange shirt is there. Zoomed in,
# the view is the character's own, without it.
xdotool mousemove_relative -- 1000 -112
middle=(340 120 940 720)
shirt() { field "$(python3 "$measure" hue "$work/$1.xwd" 26 "${@:2}")" 1; }
aimed="$(shirt at_seat "${middle[@]}")"
shirt_shown() { above "$(shirt seated "${middle[@]}")" "$((aimed + 200))"; }
shot_until seated shirt_shown || true
seated="$(shirt seated "${middle[@]}")"
for _ in 1 2 3 4 5 6; do xdotool key x; sleep 0.2; done
zoomed_in() { above "$((seated / 2))" "$(shirt seated_first "${middle[@]}")"; }
shot_until seated_first zoomed_in || true
first="$(shirt seated_first "${middle[@]}")"
echo "shirt pixels in the middle: before sitting $aimed, seated $seated, seated and zoomed in $first"
above "$seated" "$((aimed + 200))" || fail "seated, the character is not drawn in the seat in front of the view"
above "$((seated / 2))" "$first" || fail "seated, X did not zoom in to the character's own view"
# The joined game, at the spawn point, sees the host's character sitting to the left of the tower.
client_shirt="$(python3 "$measure" hue "$work/client_seated.xwd" 26)"
client_tower="$(tower client_seated)"
echo "the joined game's view: shirt $client_shirt, tower $client_tower"
above "$(field "$client_shirt" 1)" 30 || fail "the joined game does not show the seated character"
above "$(field "$client_tower" 2)" "$(field "$client_shirt" 2)" ||
  fail "the joined game shows the seated character away from the seat: $client_shirt / $client_tower"
expect_games_running
echo "PASS: the host walked, turned, jumped, showed its character, sat down in view, and the joined game saw it walk and sit"
