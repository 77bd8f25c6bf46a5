#!/usr/bin/env bash
# What the players of the real game program hear, recorded. Each game plays into the audio
# library's wave-file writer (ALSOFT_DRIVERS=wave, with a configuration file named by ALSOFT_CONF
# that this script writes into its scratch folder), so its mix lands in a wave file of its own.
# Under Xvfb the game hosts the save of the tools run (written by the tests program); the host
# walks backwards into its station, and two games join it at the spawn point, from where they see
# the yellow crate: one at full volume, one with "MasterVolume" 0.25 (which joins after the drop).
# xdotool drives the host: the lift (key 9) picks up the crate and is placed, raised, elsewhere,
# then placed again, empty, further left, which lets the crate drop onto the ground.
#  - the host hears the lift being placed;
#  - the joined game hears nothing in the seconds before the crate drops, then the lift placed
#    again and, after it, the crate coming down;
#  - each joined game then takes its sledgehammer: the quieter one records the sound at a quarter
#    of the level of the other.
# Usage: recording_run.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb, xdotool or
# xwd is missing, unless CI is set: there a missing tool fails the run.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
levels="$(dirname "$(realpath "$0")")/wave_levels.py"

# ---- The save, the players, their settings and their recordings --------------------------------
write_save VORLIX_TOOLS_SAVE_PATH 'DISABLED_ToolsSave.Writes'
# shellcheck disable=SC2086
pick_port ${VORLIX_RECORDING_PORTS:-26400 26499}
settle_user host '"MasterVolume": 1.0'
settle_user client '"MasterVolume": 1.0'
settle_user quiet '"MasterVolume": 0.25'

# A configuration of the audio library that writes the mix to <name>.wav: <name>. Every game that
# starts after it records into that file.
record_into() {
  cat >"$work/$1.conf" <<EOF
[general]
drivers = wave
channels = stereo
sample-type = int16
frequency = 22050
[wave]
file = $work/$1.wav
EOF
  export ALSOFT_DRIVERS=wave ALSOFT_CONF="$work/$1.conf"
  rm -f "$work/$1.wav"
}
# Notes the time (seconds since the epoch) at which a recording began, once its file shows up, in
# <name>.start: <name>. Runs beside the game being started.
watch_recording() {
  local start=$SECONDS
  while [ $((SECONDS - start)) -lt "$log_deadline" ]; do
    [ -e "$work/$1.wav" ] && { date +%s.%N >"$work/$1.start"; return 0; }
    sleep 0.05
  done
}
recording_start() {
  [ -s "$work/$1.start" ] || fail "the game recording into $1.wav never opened its sound device"
  cat "$work/$1.start"
}
now() { date +%s.%N; }
# Seconds into a recording of a moment: <recording start> <moment>.
into() { calc "$2 - $1"; }
# The loudest 50 ms of a stretch of a recording: <name> <from> <to> (seconds into the recording).
# Fails (with what went wrong) when the stretch is not in the recording: call it as
# value="$(level ...)" || fail "...".
level() { python3 "$levels" level "$work/$1.wav" "$2" "$3"; }
# Silence in a stretch is below this level (a 16-bit sample step is 3e-5); a sound is above the
# other (a thump 10 m away reaches about 0.01).
silent=0.001
heard=0.003

# ---- The host, recording, goes to its station ---------------------------------------------------
record_into host
xdotool mousemove 640 360
watch_recording host &
start_host 4401 "$work/world.db"
host_started="$(recording_start host)"
find_host_window
sleep 2
turn() { xdotool mousemove_relative -- "$1" "$2"; sleep 0.6; }
to_station

# ---- A game joins on a display of its own and stays at the spawn point --------------------------
start_second_display
record_into client
watch_recording client &
join_game 4402
client_started="$(recording_start client)"
loud_pid="$client_pid" loud_log="$client_log"

# ---- The lift picks up the crate and is placed, raised, elsewhere ------------------------------
# Each step waits for the host's picture to show it: a busy machine carries a click out late.
lift_crate
lift_placed="$(now)"
xdotool click 1
shot_until lift_placed changed_more lift_aimed lift_placed 0.01 || fail "the lift was not placed"
lift_seen="$(now)"
# ---- Placed again, empty, further left: the crate drops -----------------------------------------
# The lift's sound dies away while the view turns and settles.
turn -200 0
shot_settled before_drop || fail "the host's view did not settle"
sleep 2
dropped="$(now)"
xdotool click 1
shot_until crate_dropped changed_more before_drop crate_dropped 0.01 || fail "the lift was not placed again"
# The lift is heard where it is placed, the crate some ticks later: a machine that runs the
# game slower than the clock stretches that out. The joined game's recording is read as it grows
# until both sounds are in it, at most 30 s of it from the drop. The stretch read ends before the
# sledgehammers are taken.
at_drop="$(into "$client_started" "$dropped")"
start=$SECONDS
while [ $((SECONDS - start)) -lt 30 ]; do
  sleep 1
  drop_end="$(into "$client_started" "$(now)")"
  so_far="$(python3 "$levels" bursts "$work/client.wav" "$at_drop" "$drop_end" "$silent" "$heard" 2>/dev/null || true)"
  [ "$(echo "$so_far" | wc -w)" -ge 4 ] && break
done
sleep 2
drop_end="$(calc "$(into "$client_started" "$(now)")" - 1)"

# ---- The quieter game joins beside it ----------------------------------------------------------
# Only after the drop: a joined game hears the crate land only if it simulates the tick of the
# landing itself, and on a loaded machine a game that falls behind the host catches up by skipping
# ticks. A third game running through the drop made that skip far more likely.
record_into quiet
watch_recording quiet &
join_game 4403 quiet
quiet_started="$(recording_start quiet)"
quiet_pid="$client_pid"
client_pid="$loud_pid" client_log="$loud_log"
extra_games="$quiet_pid"

# ---- Each joined game takes its sledgehammer: the same sound at its own place -------------------
# <pid>: the game of that process takes its sledgehammer (key 2); equipped is when the key went,
# taken when the host's log held the tool's "state=equip" that every peer's tool events bring (a
# busy machine carries the key out late), and client_window its window.
equip() {
  local pid="$client_pid" before
  client_pid="$1"
  find_client_window
  client_pid="$pid"
  before="$(count "state=equip")"
  equipped="$(now)"
  DISPLAY="$client_display" xdotool key 2
  wait_count "state=equip" $((before + 1)) || fail "a joined game did not take its sledgehammer"
  taken="$(now)"
  sleep 3.5
}
equip "$loud_pid"
loud_equipped="$equipped" loud_taken="$taken"
# Out of the way, so that the keys go to the other.
DISPLAY="$client_display" xdotool windowunmap --sync "$client_window"
equip "$quiet_pid"
quiet_equipped="$equipped" quiet_taken="$taken"
expect_games_running
kill -0 "$quiet_pid" 2>/dev/null || fail "the quieter joined game ended while it was driven"

# The games stop writing; the recordings are read as they are.
end_game "$client_pid" "the louder joined game"
end_game "$quiet_pid" "the quieter joined game"
end_game "$host_pid" "the host"
host_pid="" client_pid="" extra_games=""

# ---- What each of them heard --------------------------------------------------------------------
at_lift="$(into "$host_started" "$lift_placed")"
# A busy machine can take seconds to carry out a click: the stretch reaches past the moment the
# host's picture showed the lift placed.
host_lift="$(level host "$at_lift" "$(calc "$(into "$host_started" "$lift_seen") + 3")")" || fail "host.wav: $host_lift"
echo "the host: $host_lift loudest while the lift was placed, raised, at $at_lift s"
above "$host_lift" "$heard" || fail "the host did not hear the lift being placed"

before="$(level client "$(calc "$at_drop - 1.5")" "$(calc "$at_drop - 0.1")")" || fail "client.wav: $before"
# Placed again, the lift is heard where it stands; the crate lands a little later, a sound of its
# own once the lift's has died away.
after="$(level client "$at_drop" "$drop_end")" || fail "client.wav: $after"
bursts="$(python3 "$levels" bursts "$work/client.wav" "$at_drop" "$drop_end" "$silent" "$heard")" ||
  fail "client.wav: $bursts"
bursts="$(echo "$bursts" | tr '\n' ' ')"
echo "the joined game: $before loudest in the 1.5 s before the drop, $after after it ($at_drop s into its recording); sounds after it (start, level): $bursts"
if ! above "$silent" "$before" || [ "$(echo "$bursts" | wc -w)" -lt 4 ]; then
  echo "its levels from 1.5 s before the drop, every 50 ms:"
  python3 "$levels" envelope "$work/client.wav" "$(calc "$at_drop - 1.5")" "$drop_end" | cut -d' ' -f2 | tr '\n' ' '; echo
  above "$silent" "$before" || fail "the joined game heard something before the crate dropped: $before"
  fail "the joined game did not hear the crate come down after the lift was placed again: $bursts"
fi

# The sledgehammer's sound, where each player stands, at full volume and at 0.25.
at_loud="$(into "$client_started" "$loud_equipped")"
at_quiet="$(into "$quiet_started" "$quiet_equipped")"
loud="$(level client "$(calc "$at_loud - 0.2")" "$(calc "$(into "$client_started" "$loud_taken") + 3")")" || fail "client.wav: $loud"
quiet="$(level quiet "$(calc "$at_quiet - 0.2")" "$(calc "$(into "$quiet_started" "$quiet_taken") + 3")")" || fail "quiet.wav: $quiet"
above "$loud" "$heard" || fail "the joined game did not hear its own sledgehammer: $loud"
ratio="$(calc "round($quiet / $loud, 3)")"
echo "the sledgehammer taken: $loud at full volume, $quiet at \"MasterVolume\" 0.25 ($ratio of it)"
above "$ratio" 0.15 && above 0.35 "$ratio" || fail "\"MasterVolume\" 0.25 did not scale the recorded level to a quarter: $ratio"
echo "PASS: the host heard its lift placed, the joined game heard the crate drop after a silence, and a master volume of 0.25 recorded at $ratio of the level"
