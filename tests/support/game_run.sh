# The start-up and clean-up that the runs of the real game program share. A run sources this file
# after `set -euo pipefail` and calls game_run_setup with its own arguments; the steps that drive
# the game and check what it shows stay in the run's own script.
#
#   game_run_setup [--offscreen] <game program> <tests program>
#     Checks both programs and the tools, makes the run's scratch folder and sets up the clean-up.
#     Without --offscreen the run needs Xvfb, xdotool and xwd and runs itself again under
#     xvfb-run on a 1280x720 screen; with it the game draws off screen (start_host ... offscreen).
#     A missing program or tool skips the run (exit 77), unless CI is set: there it fails.
#
# Afterwards these are set: game, tests (absolute paths), work (the scratch folder, removed at the
# end unless the run failed), logs (the game's log folder) and measure (screen_measure.py). The
# functions below set port, host_pid, host_log, window, client_display, client_pid, client_log and
# client_window. A run that starts more games lists their processes in extra_games, to be ended
# and checked with the others, and other helpers (a process holding a file) in extra_pids, ended
# only; one that sets game_flags (such as "-dev", under which scripts' prints reach the log)
# starts every game with them. VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
#
# At its end a run fails, whatever its steps found, when a game's log holds an "ASSERT:" line or
# an ERROR line the run did not name with `provokes`, or when a game ended with a code other than
# 0: it quits on the TERM the clean-up sends it as on its window's close. Every game runs with
# VORLIX_CHECK_RESTING=1, so a body changed without its notice ends it, named in the failure.
# The logs checked are those the run's waits found (wait_for_line, start_host, join_game ...),
# host_log and client_log at the end, the logs the games still hold then, and those named with
# note_log. It fails too when it changed a file of the build's game folder other than its logs
# and caches.

game_run_support="$(dirname "$(realpath "${BASH_SOURCE[0]}")")"

skip() {
  if [ -n "${CI:-}" ]; then echo "FAIL: $*"; exit 1; fi
  echo "SKIP: $*"; exit 77
}

# The end of each game's own log (the start-up output until the log is known) goes with a failure.
fail() {
  echo "FAIL: $*"
  echo "---- host"; tail -n 30 "$host_log" || true
  if [ -n "$client_log" ]; then echo "---- joined game"; tail -n 20 "$client_log" || true; fi
  keep=1; exit 1
}

# An ERROR line the run provokes on purpose, an extended regular expression of its text; each
# ERROR line of a game's log that none matches fails the run. An "ASSERT:" line always fails it.
provoked=()
provokes() { provoked+=("$1"); }
# A game's log to be checked at the end: <log>. The list is a file: the waits that find a log
# run in a command substitution, a shell of their own.
note_log() {
  [ -n "${1:-}" ] && [ -f "$1" ] || return 0
  grep -qxF -- "$1" "$work/game-logs" 2>/dev/null || echo "$1" >>"$work/game-logs"
}
# What the end of the run found wrong, one fault a line.
late_faults=""
fault() { late_faults+="$*"$'\n'; }
# Ends a game as a quit does and checks how it ended: <pid> <what>. A game that has already ended
# is only waited for; one the run waited for itself (wait answers 127) was checked by the run.
end_game() {
  local code=0 log
  [ -n "${1:-}" ] || return 0
  log="$(held_log "$1" 2>/dev/null)" && note_log "$log"
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || code=$?
  if [ "$code" -gt 128 ]; then
    fault "$2 (process $1) ended on signal $(kill -l $((code - 128)) 2>/dev/null || echo $((code - 128)))"
  elif [ "$code" != 0 ] && [ "$code" != 127 ]; then
    fault "$2 (process $1) ended with code $code"
  fi
  return 0
}
# The ASSERT and unprovoked ERROR lines of the logs, as faults.
check_logs() {
  local log line pattern excused
  note_log "$host_log"
  note_log "$client_log"
  # A game folder of the run's own holds the logs of its games alone.
  for log in "$work"/GameFolder/Logs/game-*.log "$work"/GameFolder/Logs/editor-*.log; do note_log "$log"; done
  # The resting check ends a game with its finding on the game's error output, not in its log.
  while IFS= read -r line; do fault "$line"; done < <(
    grep -ah "changed without notice" "$work"/*-output.txt 2>/dev/null | head -n 5 || true)
  [ -f "$work/game-logs" ] || return 0
  while IFS= read -r log; do
    while IFS= read -r line; do
      excused=0
      if [[ "$line" != *"ASSERT:"* ]]; then
        for pattern in "${provoked[@]}"; do
          [[ "$line" =~ $pattern ]] && { excused=1; break; }
        done
      fi
      [ "$excused" = 1 ] || fault "$(basename "$log"): $line"
    done < <(grep -a -e "ASSERT:" -e "ERROR: " "$log" || true)
  done <"$work/game-logs"
}

game_run_finish() {
  local status=$? pid
  # The joined games first: the host's going is no fault of theirs, their leaving is none of its.
  for pid in $client_pid ${extra_games:-}; do end_game "$pid" "a joined game"; done
  end_game "$host_pid" "the host"
  for pid in ${extra_pids:-} $client_x; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  check_logs
  # A run changes no file of the build's game folder but its logs and caches (the programs are
  # the build's own to write).
  while IFS= read -r changed_file; do fault "the run changed the build's $changed_file"; done < <(
    find "$(dirname "$(dirname "$game")")" -mindepth 1 \( -name Logs -o -name Cache \) -prune -o \
      \( -type l -o -type f ! -perm -u+x \) -newer "$work/run-started" -print 2>/dev/null | head -n 5)
  if [ -n "$late_faults" ]; then
    echo "FAIL: the end of the run found what no step of it provoked:"
    printf '%s' "$late_faults" | head -n 20 | cut -c1-400 | sed 's/^/  /'
    keep=1 status=1
  fi
  if [ -n "${VORLIX_SHOTS:-}" ] && ls "$work"/*.xwd >/dev/null 2>&1; then
    mkdir -p "$VORLIX_SHOTS"
    for shot in "$work"/*.xwd; do python3 "$measure" png "$shot" "$VORLIX_SHOTS/$(basename "$shot" .xwd).png" >/dev/null || true; done
  fi
  if [ "${keep:-0}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
  exit "$status"
}

game_run_setup() {
  local offscreen=0 usage tool
  if [ "${1:-}" = --offscreen ]; then offscreen=1; shift; fi
  usage="usage: $(basename "$0") <game program> <tests program>"
  game="${1:?$usage}"
  tests="${2:?$usage}"
  [ -x "$game" ] || skip "the game program $game is not built"
  [ -x "$tests" ] || skip "the tests program $tests is not built"
  game="$(realpath "$game")"
  tests="$(realpath "$tests")"
  local tools=(python3)
  [ "$offscreen" = 1 ] || tools=(xvfb-run Xvfb xdotool xwd python3)
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
  if [ "$offscreen" = 0 ] && [ -z "${VORLIX_UNDER_XVFB:-}" ]; then
    export VORLIX_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" bash "$0" "$game" "$tests"
  fi
  measure="$game_run_support/screen_measure.py"
  work="$(mktemp -d)"
  touch "$work/run-started"
  logs="$(dirname "$game")/../Logs"
  mkdir -p "$logs"
  host_pid="" client_pid="" client_x="" client_log="" keep=0
  host_log="$work/host-output.txt"
  # The games of this run find each other in a folder of its own: in the shared default, games
  # of runs beside it under the same user ids would refuse each other.
  export VORLIX_P2P_FOLDER="$work/p2p"
  # Every game of a run ends at the first resting body found changed without notice: the runs
  # are the only tests that move bodies through the game's own writers (cars, lifts, welds, hits).
  export VORLIX_CHECK_RESTING=1
  trap game_run_finish EXIT
  # A run stopped from outside (a time-out, Ctrl-C) still stops its games and removes its folder:
  # bash runs the exit trap on a plain exit only.
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# A game folder of the run's own, for a program that writes beside itself (the editor keeps its
# settings in editor.json and its tiles in the folder that names): the build's data and cache
# behind links, the other folders copied, the settings files of the program's folder copied and
# an empty log folder. The program itself starts from the build. Sets release, the program's
# folder to start it in, and logs: no run changes a file of the build, nor sees another run's.
own_game_folder() {
  local built entry name
  built="$(dirname "$(dirname "$game")")"
  release="$work/GameFolder/Release" logs="$work/GameFolder/Logs"
  mkdir -p "$release" "$logs"
  for entry in "$built"/*; do
    name="$(basename "$entry")"
    case "$name" in
      Logs) ;;
      Release) find "$entry" -maxdepth 1 -type f ! -perm -u+x -exec cp -p {} "$release/" \; ;;
      Cache) ln -s "$(realpath "$entry")" "$work/GameFolder/$name" ;;
      *) if [ -L "$entry" ]; then ln -s "$(realpath "$entry")" "$work/GameFolder/$name"; else cp -rp "$entry" "$work/GameFolder/"; fi ;;
    esac
  done
}

# The play screen's quickbar holds item icons in the colours of blocks and tools; a run that
# measures those colours in the world calls this first, and the quickbar's box counts in no measure.
mask_quickbar() { export VORLIX_SHOT_MASK="176 598 832 668"; }
# The main menu's character idles behind the options' see-through panel: its breathing is no change
# of what the panel shows.
mask_menu_character() { export VORLIX_SHOT_MASK="585 250 695 480"; }

# Runs a save writer of the tests program (a disabled test) with the file to write in the named
# variable: <variable> <test>. A filter that matches no test passes in gtest; here it fails.
write_save() {
  if ! env "$1=$work/world.db" "$tests" --gtest_also_run_disabled_tests --gtest_filter="$2" >"$work/writer.txt" 2>&1 ||
     ! grep -q '^\[  PASSED  \] 1 test' "$work/writer.txt"; then
    cat "$work/writer.txt"; fail "the save could not be written"
  fi
}

# Another program holds the hosted game's save file (an exclusive lock) until the run ends: each
# save the game then makes fails as busy (SQLite's 5), which the logs are told to expect. The
# save is the one the host's log names.
hold_the_save() {
  local save
  save="$(sed -n 's/.*Hosting \(.*\.db\) over direct UDP.*/\1/p' "$host_log" | head -n 1)"
  [ -n "$save" ] && [ -f "$save" ] || fail "no save file named in the log ($save)"
  provokes "Database result was: 5, 0, expected: 101"
  provokes "DatabaseException thrown 'Error code: 5\. Extended: 0(: database is locked)?'"
  provokes "Saving failed\. (database is locked \()?Error code: 5\. Extended: 0"
  # The game's end (a quit that leaves without the save, the run's closing TERM) tries once more
  # and says that it failed.
  provokes "The last save failed, what was done since the save before is lost: database is locked"
  python3 - "$save" "$work/held" <<'PY' &
import sqlite3, sys, time, pathlib
db = sqlite3.connect(sys.argv[1], timeout=0, isolation_level=None)
db.execute("BEGIN EXCLUSIVE")
pathlib.Path(sys.argv[2]).touch()
time.sleep(600)
PY
  extra_pids="${extra_pids:-} $!"
  for _ in $(seq 1 50); do [ -f "$work/held" ] && break; sleep 0.1; done
  [ -f "$work/held" ] || fail "the save file could not be held"
}

# A free UDP port for the host: any the system hands out, or one of a range ([first last]) so that
# runs beside this one keep theirs. The game listens on IPv6 as well as IPv4: a port another game
# holds on IPv6 alone is taken too (a joining game would reach that game).
pick_port() {
  port="$(python3 - "$@" <<'PY'
import random, socket, sys
ports = list(range(int(sys.argv[1]), int(sys.argv[2]) + 1)) if len(sys.argv) == 3 else [0] * 20
random.shuffle(ports)
for port in ports:
    v4 = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    v6 = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM) if socket.has_ipv6 else None
    try:
        v4.bind(("0.0.0.0", port))
        port = v4.getsockname()[1]
        if v6 is not None:
            v6.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
            v6.bind(("::", port))
    except OSError:
        continue
    else:
        print(port)
        break
    finally:
        v4.close()
        if v6 is not None:
            v6.close()
PY
)"
  [ -n "$port" ] || fail "no free port${1:+ in $1-$2}"
}

# A player's settings: <player> [more "key": value pairs]. Light graphics settings keep the
# software renderer quick.
settle_user() {
  local folder="$work/$1/.local/share/Osterik/Vandrel/User/DefaultUser"
  mkdir -p "$folder"
  cat >"$folder/settings.json" <<EOF
{"ShadowQuality": 0, "ShadowResolution": 0, "SSAO": 0, "FXAA": 0, "DOF": 0, "Bloom": 0, "Godrays": 0,
 "CameraShake": 0, ${2:+$2, }"Language": "English"}
EOF
}

# The folder of a user's own files, which a game signed in as that user keeps: <player> <user id>.
user_folder() { echo "$work/$1/.local/share/Osterik/Vandrel/User/User_$2"; }
# The host and the client players' settings, each also in the folder of the user it signs in as,
# for runs whose games sign in to a store: <host's user id> <client's user id>.
settle_users() {
  local player id
  settle_user host
  settle_user client
  for player in host client; do
    if [ "$player" = host ]; then id="$1"; else id="$2"; fi
    mkdir -p "$(user_folder "$player" "$id")"
    cp "$work/$player/.local/share/Osterik/Vandrel/User/DefaultUser/settings.json" "$(user_folder "$player" "$id")/"
  done
}

# The newest log of the game started after the marker file: its name holds the second it started
# in. A game started before the marker writes on into its own log, which is newer than the marker
# too, and would stand in for the new one until that one's file appears.
newest_log() {
  local since
  since="game-$(date -r "$1" +%Y%m%d-%H%M%S).log"
  find "$logs" -maxdepth 1 -name 'game-*.log' -newer "$1" | sort | awk -v since="$since" '{ n = $0; sub(/.*\//, "", n) } n >= since' | tail -n 1
}
# The game log a process holds open: two games started in the same second from one build folder
# both write logs newer than either marker. <pid>
held_log() {
  local fd target
  for fd in /proc/"$1"/fd/*; do
    target="$(readlink "$fd" 2>/dev/null)" || continue
    case "$target" in */game-*.log | */editor-*.log) echo "$target"; return 0 ;; esac
  done
  return 1
}
# How long a run waits for a line of a game's log, in seconds: two busy cores under software GL
# load and answer several times slower than a quiet machine.
log_deadline="${VORLIX_LOG_DEADLINE:-240}"
# Says what a wait gave up on, and after how long: <what> <seconds>.
gave_up() { echo "waited $2 s for $1: not seen" >&2; }

# Prints the log of the game started after the marker once it holds the line: <marker> <line>
# [<pid>]. With the game's process, its log is the one that process writes; without, the newest
# after the marker. Gives up after log_deadline seconds, or as soon as that game has ended.
wait_for_line() {
  local log="" start=$SECONDS
  while [ $((SECONDS - start)) -lt "$log_deadline" ]; do
    if [ -n "${3:-}" ]; then log="$(held_log "$3")"; else log="$(newest_log "$1")"; fi
    [ -n "$log" ] && grep -q "$2" "$log" && { note_log "$log"; echo "$log"; return 0; }
    if [ -n "${3:-}" ] && ! kill -0 "$3" 2>/dev/null; then echo "the game ended before its log held '$2'" >&2; return 1; fi
    sleep 0.5
  done
  gave_up "'$2' in a new log" "$log_deadline"
  return 1
}

# Waits until a log holds a line: <log> <pattern> [seconds, log_deadline unless given].
await_line() {
  local start=$SECONDS limit="${3:-$log_deadline}"
  while [ $((SECONDS - start)) -lt "$limit" ]; do
    grep -q -- "$2" "$1" && return 0
    sleep 0.5
  done
  grep -q -- "$2" "$1" && return 0
  gave_up "'$2' in $(basename "$1")" "$limit"
  return 1
}

# Waits until a check holds, tried every half second for at most log_deadline seconds: <what it
# waits for> <check...>.
wait_until() {
  local what="$1" start=$SECONDS
  shift
  until "$@"; do
    [ $((SECONDS - start)) -lt "$log_deadline" ] || { gave_up "$what" "$log_deadline"; return 1; }
    sleep 0.5
  done
}

# Waits until the host has ended after a way out the run answered, and checks it ended with
# code 0: <what ended it>.
host_ends_cleanly() {
  local code=0
  host_gone() { ! kill -0 "$host_pid" 2>/dev/null || grep -q '^[^ ]* ([^)]*) Z' "/proc/$host_pid/stat" 2>/dev/null; }
  wait_until "the game to end after $1" host_gone || fail "the game did not end after $1"
  wait "$host_pid" || code=$?
  [ "$code" = 0 ] || fail "the game ended with code $code after $1"
  host_pid=""
}

# How many lines of the host's log hold a text: <text>.
count() { grep -c -- "$1" "$host_log" || true; }
# Waits until the host's log holds a text at least so many times, for at most log_deadline
# seconds, or until the host has ended: <text> <times>.
wait_count() {
  local start=$SECONDS
  while [ $((SECONDS - start)) -lt "$log_deadline" ]; do
    [ "$(count "$1")" -ge "$2" ] && return 0
    kill -0 "$host_pid" 2>/dev/null || { echo "the host ended before its log held '$1' $2 times" >&2; return 1; }
    sleep 0.5
  done
  [ "$(count "$1")" -ge "$2" ] && return 0
  gave_up "'$1' $2 times in the host's log (it has $(count "$1"))" "$log_deadline"
  return 1
}

# The host steps aside out of the spawn point, where a joining player appears: the key is held
# for the seconds given and on until the view has changed from the shot taken there by more than
# 0.05. A busy machine runs the game's ticks at half speed or less, so the seconds given are twice
# what a quiet machine needs. step_aside <key> <seconds> <shot at the spawn point>
step_aside() {
  local shot_before="$3"
  xdotool keydown "$1"; sleep "$2"
  stepped() { shot stepping; changed_more "$shot_before" stepping 0.05; }
  wait_until "the host's view to change by 0.05 from $shot_before while $1 is held" stepped || true
  xdotool keyup "$1"
}

# Takes the tool of a hotbar key in the host's hand: returns once the host's log holds one more
# "state=equip" line than before. take_tool <key>
take_tool() {
  local before
  before="$(count "state=equip")"
  xdotool key "$1"
  wait_count "state=equip" $((before + 1))
}

# Holds a key down until a check holds, for at most a deadline: <key> <seconds> <check...>. How
# far a held key moves the player depends on the game's ticks, which a busy machine runs slower
# than the clock; the check (a log line, a picture) says when it has gone far enough.
hold_until() {
  local key="$1" limit="$2" start=$SECONDS
  shift 2
  xdotool keydown "$key"
  while ! "$@"; do
    [ $((SECONDS - start)) -lt "$limit" ] || { xdotool keyup "$key"; gave_up "'$*' while $key was held" "$limit"; return 1; }
    sleep 0.1
  done
  xdotool keyup "$key"
}

# Walks in short steps, a key tapped for a fraction of a second, until a check holds, for at most
# a number of steps: <key> <seconds a step> <steps> <check...>. A held key walks on while a check
# looks at a busy machine's slow pictures; each step here is looked at once it has ended.
step_until() {
  local key="$1" seconds="$2" steps="$3"
  shift 3
  for _ in $(seq 1 "$steps"); do
    "$@" && return 0
    xdotool keydown "$key"; sleep "$seconds"; xdotool keyup "$key"; sleep 0.5
  done
  "$@" && return 0
  gave_up "'$*' after $steps steps with $key" "$steps"
  return 1
}

# A load that failed logs "Load finished" too: the run ends there, with the error the game gave.
# load_ok <log> <whose load>
load_ok() {
  ! grep -q "Load failed" "$1" || fail "$2's load failed: $(grep -m 2 "ERROR" "$1" | cut -c1-300)"
}

# Starts the host and waits until it has loaded: <user id> <save file or RANDOM> [offscreen].
# The host's own log becomes host_log.
start_host() {
  local log driver=()
  [ "${3:-}" = offscreen ] && driver=(SDL_VIDEODRIVER=offscreen)
  touch "$work/host-started"
  (cd "$(dirname "$game")" && exec env "${driver[@]}" HOME="$work/host" XDG_DATA_HOME="$work/host/.local/share" \
    VORLIX_USER_ID="$1" "$game" -w -raknet ${game_flags:-} -port "$port" -open "$2") >"$work/host-output.txt" 2>&1 &
  host_pid=$!
  log="$(wait_for_line "$work/host-started" "Load finished" "$host_pid")" || fail "the host did not finish loading"
  load_ok "$log" "the host"
  host_log="$log"
}

# Starts the game into its main menu, as a player does, and waits until the menu has loaded:
# <user id>. Its log becomes host_log; a game it hosts from the menu is the host.
start_menu() {
  local log
  touch "$work/host-started"
  (cd "$(dirname "$game")" && exec env HOME="$work/host" XDG_DATA_HOME="$work/host/.local/share" \
    VORLIX_USER_ID="$1" "$game" -w -raknet -port "$port") >"$work/host-output.txt" 2>&1 &
  host_pid=$!
  log="$(wait_for_line "$work/host-started" "Load finished" "$host_pid")" || fail "the menu did not finish loading"
  load_ok "$log" "the menu"
  host_log="$log"
}

# The host's window, focused.
find_host_window() {
  window="$(timeout 30 xdotool search --sync --onlyvisible --pid "$host_pid" | head -n 1 || true)"
  [ -n "$window" ] || fail "no host window"
  xdotool windowfocus --sync "$window"
}

# A display of its own for the joining game: client_display.
start_second_display() {
  exec 3>"$work/client-display"
  Xvfb -displayfd 3 -screen 0 1280x720x24 -noreset >"$work/client-xvfb.txt" 2>&1 &
  client_x=$!
  exec 3>&-
  for _ in $(seq 1 50); do [ -s "$work/client-display" ] && break; sleep 0.1; done
  [ -s "$work/client-display" ] || fail "the second display did not start"
  client_display=":$(cat "$work/client-display")"
}

# A second game joins the host on the second display and loads: <user id> [player]. The player
# (a folder of settle_user) is "client" unless named. Its own log becomes client_log: the one
# newer than its start.
join_game() {
  local log player="${2:-client}"
  sleep 1  # a log file name has the second in it: the client's must not be the host's
  touch "$work/client-started"
  client_log="$work/client-output.txt"
  (cd "$(dirname "$game")" && DISPLAY="$client_display" HOME="$work/$player" XDG_DATA_HOME="$work/$player/.local/share" \
    VORLIX_USER_ID="$1" exec "$game" -w -raknet ${game_flags:-} -connect 127.0.0.1 -port "$port") >"$client_log" 2>&1 &
  client_pid=$!
  log="$(wait_for_line "$work/client-started" "Load finished" "$client_pid")" || fail "the joining game did not finish loading"
  load_ok "$log" "the joining game"
  client_log="$log"
  [ "$client_log" != "$host_log" ] || fail "the joining game's log is the host's"
}

# The joined game's window, focused.
find_client_window() {
  client_window="$(DISPLAY="$client_display" timeout 30 xdotool search --sync --onlyvisible --pid "$client_pid" | head -n 1 || true)"
  [ -n "$client_window" ] || fail "no window of the joined game"
  DISPLAY="$client_display" xdotool windowfocus --sync "$client_window"
}

# Both games still run after being driven.
expect_games_running() {
  kill -0 "$host_pid" 2>/dev/null || fail "the host ended while it was driven"
  if [ -n "$client_pid" ]; then kill -0 "$client_pid" 2>/dev/null || fail "the joined game ended while it was driven"; fi
}

# ---- Two games at the beam ------------------------------------------------------------------------
# The start of the runs round a magenta foam beam across the walk 6 m ahead: <save writer test>
# [<first port> <last port>]. The tests program writes the save; the host loads it, walks up to
# the beam until the beam stops it (the beam must be in sight first) and a second game joins on a
# display of its own and stays at the spawn point. Sets band (the middle row band left of the
# host's figure, where the beam lies for the joined game) and centre (the middle, where the host's
# swing lands): boxes of the picture.
start_at_beam() {
  write_save VORLIX_DEMOLITION_SAVE_PATH "$1"
  pick_port "${@:2}"
  settle_user host
  settle_user client

  xdotool mousemove 640 360
  start_host 4301 "$work/world.db"
  find_host_window
  band=(300 330 580 390)
  centre=(600 320 680 400)

  in_sight() { above "$(field "$(python3 "$measure" magenta "$work/$1.xwd")" 1)" 1000; }
  shot_until start in_sight start || fail "the beam is not in sight: $(python3 "$measure" magenta "$work/start.xwd")"
  # W is held until the beam stops the host: it stops growing in the picture between two shots
  # 1.5 s apart (a busy machine may draw one frame in a second). A fixed time falls short when a
  # busy machine runs the game's ticks slower than the clock.
  local grown now start=$SECONDS
  xdotool keydown w; sleep 2.5
  shot approach; grown="$(field "$(python3 "$measure" magenta "$work/approach.xwd")" 1)"
  while [ $((SECONDS - start)) -lt "$shot_deadline" ]; do
    sleep 1.5; shot approach; now="$(field "$(python3 "$measure" magenta "$work/approach.xwd")" 1)"
    above "$now" "$(calc "$grown * 1.01")" || break
    grown="$now"
  done
  xdotool keyup w

  start_second_display
  DISPLAY="$client_display" xdotool mousemove 640 360
  join_game 4302
  find_client_window
}

# ---- The tools' station ---------------------------------------------------------------------------
# In the save of the tools run the host turns about and walks backwards into its station's wall,
# then right into the other (1000 mouse counts turn the view by a quarter). A game that has just
# loaded takes the mouse only once it draws: the turn waits for a still picture, and the walk for
# the turned one.
to_station() {
  shot_settled spawn_view || fail "the view at the spawn point did not settle"
  xdotool mousemove_relative -- 1000 0; sleep 0.6
  xdotool mousemove_relative -- 1000 0
  shot_until turned_about changed_more spawn_view turned_about 0.2 || fail "the mouse did not turn the view about"
  walk_into s 5
  walk_into d 2.5
}
# From the station the lift (key 9) takes the yellow crate, 3.5 m to the left and 1.025 m below
# the view's pivot, and is aimed at the ground 2 m ahead and 3.5 m to the left of the station,
# where a click places it, raised (left to the caller, who waits for it its own way). Each step
# waits for the host's picture: crate_aimed, crate_taken and lift_aimed are its shots.
lift_crate() {
  take_tool 9 || fail "the host did not take the lift"
  xdotool mousemove_relative -- -1000 181
  shot_settled crate_aimed || fail "the host's view did not settle at the crate"
  xdotool click 1
  shot_until crate_taken changed_more crate_aimed crate_taken 0.01 || fail "the lift did not pick the crate up"
  xdotool mousemove_relative -- 330 15
  shot_settled lift_aimed || fail "the host's view did not settle where the lift goes"
}

# A left-button drag as a hand makes it: <xdotool, or a wrapper of it for another display> <x y
# of the press> <x y> ... of the way, released at the last point. Grids take a drag only when the
# pointer passes over them, so the way goes in steps; the game gets 2.5 s to answer the drop.
drag_through() {
  local tool="$1"
  "$tool" mousemove "$2" "$3"; sleep 0.5
  "$tool" mousedown 1; sleep 0.3
  shift 3
  while [ "$#" -ge 2 ]; do "$tool" mousemove "$1" "$2"; sleep 0.15; shift 2; done
  sleep 0.3
  "$tool" mouseup 1; sleep 2.5
}

# Walks into a wall with a movement key: holds it for the seconds a quiet machine needs, then on
# until the picture holds still between two shots (the wall stops the player), at most
# shot_deadline seconds more. A machine that runs the game's ticks slower than the clock walks
# less in the same time. walk_into <key> <seconds>
walk_into() {
  local start
  xdotool keydown "$1"; sleep "$2"
  shot walking_then
  start=$SECONDS
  while [ $((SECONDS - start)) -lt "$shot_deadline" ]; do
    sleep 1.5
    shot walking_now
    above 0.01 "$(changed walking_then walking_now)" && break
    mv "$work/walking_now.xwd" "$work/walking_then.xwd"
  done
  xdotool keyup "$1"
}

# A left click at a point of the screen, with time for the game to answer it: <x> <y>.
click() { xdotool mousemove --sync "$1" "$2"; sleep 0.3; xdotool click 1; sleep 0.8; }

# A point of the screen from fractions of a box: <left> <top> <width> <height> <fx> <fy>.
at() { python3 -c "import sys; l,t,w,h,fx,fy=map(float,sys.argv[1:]); print(int(l+w*fx), int(t+h*fy))" "$@"; }
# From the main menu: New game (the second button of the panel at the bottom left), Creative, the
# typed name and the world tile of that column of the world list (0 Flat, 1 Terrain): <name>
# <tile>. The page's Create button is left to the caller.
fill_new_world() {
  local new=(281 216 717 504) game_panel=(281 292 717 428)
  # shellcheck disable=SC2046
  click $(at 0 317 256 403 0.5 0.235)
  # shellcheck disable=SC2046
  click $(at "${new[@]}" 0.13 0.08)
  # shellcheck disable=SC2046
  click $(at "${game_panel[@]}" 0.49 0.05)
  xdotool type --delay 60 "$1"
  # shellcheck disable=SC2046
  click $(at "${game_panel[@]}" 0.03 0.16 | awk -v tile="$2" '{print $1 + 45 + 90 * tile, $2 + 43}')
}
# The Create button of the new game page.
create_new_world() {
  # shellcheck disable=SC2046
  click $(at 281 292 717 428 0.86 0.87)
}

# From the main menu, as a player starts a world: New game, Creative, the name typed, the world's
# tile (1 Flat, 2 Terrain) and Create. Returns once the new game has loaded (the host's log holds
# "Load finished" a second time) and the welcome window it greets the player with is closed.
new_world() {
  fill_new_world "$1" $(($2 - 1))
  create_new_world
  wait_count "Hosting .*/Save/$1.db" 1 || fail "Create did not host the new save $1"
  wait_count "Load finished" 2 || fail "the new game did not finish loading"
  wait_count "Showing welcome message" 1 || fail "the new game showed no welcome window"
  close_welcome
}

# The welcome window of a new world holds the pointer until its Close button, in the centred
# panel, puts it away. Once it has gone the view turns with every move of the mouse, so the
# pointer is brought back to the window's middle while a window holds it again: the inventory,
# opened and closed. Returns with the view as the world began and the pointer in the middle.
close_welcome() {
  shot_settled welcome_open || true
  click 640 470
  shot_until welcome_closed changed_more welcome_open welcome_closed 0.05 440 250 840 500 ||
    fail "the welcome window's Close button did not close it"
  xdotool key i
  shot_until welcome_inventory changed_more welcome_closed welcome_inventory 0.1 ||
    fail "the inventory key did not open the inventory"
  xdotool mousemove 640 360; sleep 0.5
  xdotool key i
  shot_until welcome_play changed_more welcome_inventory welcome_play 0.1 ||
    fail "the inventory key did not close the inventory"
}

# ---- The tile editor ---------------------------------------------------------------------------
# From the main menu, its Create terrain page and there the tile builder; back once the editor
# has logged its start and its picture holds still.
open_tile_editor() {
  local started
  started="$(count "Tile editor started")"
  click 128 463
  click 434 680
  wait_count "Tile editor started" $((started + 1)) || fail "the tile editor did not start"
  shot_settled tile_editor_open || fail "the tile editor's picture did not settle"
}
# Ctrl+S on a tile that has no name yet: returns once its name pop-up shows in the picture.
ask_tile_name() {
  shot_settled before_save_popup || true
  xdotool key --clearmodifiers ctrl+s
  shot_until save_popup changed_more before_save_popup save_popup 0.05 400 250 880 470 || fail "Ctrl+S showed no name pop-up"
}
# A left drag of 20 steps to the right from a point, the pointer moved out of the view afterwards:
# <x> <y>.
stroke() {
  xdotool mousemove --sync "$1" "$2"; sleep 0.3
  xdotool mousedown 1
  for step in $(seq 1 20); do xdotool mousemove --sync $(($1 + step)) "$2"; sleep 0.1; done
  xdotool mouseup 1
  sleep 1
  xdotool mousemove --sync 1200 700
  shot_settled stroked || true
}
# Ctrl+N, "Medium" and Create in the pop-up of a new tile, centred on the screen: a 2 x 2 tile.
# Each step waits for the picture: the pop-up shows, and the new tile holds still once made.
new_medium_tile() {
  shot_settled before_new_tile || fail "the tile editor's picture did not settle"
  xdotool key --clearmodifiers ctrl+n
  shot_until new_tile_popup changed_more before_new_tile new_tile_popup 0.05 400 250 880 470 || fail "Ctrl+N showed no pop-up"
  click 600 325
  click 570 441
  shot_until new_tile_made changed_more new_tile_popup new_tile_made 0.05 400 250 880 470 || fail "Create did not close the pop-up"
  shot_settled new_tile_made || fail "the new tile's picture did not settle"
}

# ---- Building a creation from the quickbar ---------------------------------------------------------
# The steps of the runs that build on the lift from a new world. The world's part of the host's
# picture (world) and of the joined game's (client_world) are the run's own boxes; the quickbar's
# cells lie 60 px apart from x 228.
# A quick click with the create (1) or attack (3) button, and a quick key stroke.
press() { xdotool click "$1"; }
key() { xdotool key "$1"; sleep 0.5; }
# <number key> <shot>: the play screen's quickbar lights the cell of that key (1 to 9, then 0).
cell_lit() {
  local colour
  colour="$(VORLIX_SHOT_MASK= python3 "$measure" pixel "$work/$2.xwd" $((234 + 60 * (($1 + 9) % 10))) 611)"
  [ $((16#${colour:0:2})) -gt 96 ]
}
# <number key>: takes that quickbar cell's item in hand. The quickbar lights the cell at once, but
# the hand changes when the server answers: the handbook (key 1) is taken out or put away by a
# tool state event in the log, and a click before that goes to what was held before.
hold() {
  local equipped put_away
  shot "held_$1"
  cell_lit "$1" "held_$1" && return 0
  equipped="$(count "state=equip")" put_away="$(count "state=unequip")"
  xdotool key "$1"
  shot_until "held_$1" cell_lit "$1" "held_$1" || fail "key $1 did not light its quickbar cell"
  if [ "$1" = 1 ]; then
    wait_count "state=equip" $((equipped + 1)) || fail "the handbook did not come into the hand"
  else
    wait_count "state=unequip" $((put_away + 1)) || fail "the handbook was not put away for key $1"
  fi
}
look() { xdotool mousemove_relative -- "$1" "$2"; sleep 1; }
# <name>: typed into the new game page's name box, on a page already drawn. A click that missed
# the box would leave the name empty, which Create refuses. So the box's left end, where the name
# shows and nothing of the scene behind the menu moves, is taken before the click and after the
# typing, and the name is typed again until it shows (a hundredth of the part changed: the box's
# blinking caret alone changes half as much), three times at most.
type_new_world_name() {
  local round name_x name_y
  read -r name_x name_y <<<"$(at 281 292 717 428 0.49 0.05)"
  for round in 1 2 3; do
    shot name_before
    click "$name_x" "$name_y"
    xdotool key End; for _ in $(seq 1 40); do xdotool key BackSpace; done
    xdotool type --delay 60 "$1"; sleep 0.5
    shot_deadline=10 shot_until name_typed changed_more name_before name_typed 0.01 455 295 600 330 && return 0
    echo "the name box did not take '$1' (round $round)"
  done
  fail "the name box did not take '$1'"
}
# The inventory's search box lies over its item grid, whose first cell is at (252, 162); the
# window's quickbar lies where the play screen's does, cells 60 px apart from x 228, at y 635.
cell_box() { echo "$((228 + 60 * $1)) 605 $((288 + 60 * $1)) 665"; }
# <shot>: the inventory's grid shows one item alone: the kind strip under its first cell's icon,
# none under the cells beside it (a strip is 60 x 6 px; icons may hold the kinds' colours).
search_shown() {
  local first=0 beside=0 kind
  for kind in 69a6d7 ca5d1f 6ba23b; do
    first=$((first + $(field "$(colour "$1" "$kind" 220 185 285 196)" 1)))
    beside=$((beside + $(field "$(colour "$1" "$kind" 285 185 820 196)" 1)))
  done
  [ "$first" -gt 200 ] && [ "$beside" -lt 100 ]
}
# <shot>: the inventory is drawn: its search box and the panel under the quickbar are dark where
# the play screen shows sky and ground. The inventory key acts a frame or more later, on a busy
# machine seconds later: a click into the search box before that misses it, and the word's keys go
# to the game.
inventory_shown() {
  local spot
  for spot in $(python3 "$measure" pixel "$work/$1.xwd" 300 100 90 580); do
    [ $((16#${spot:0:2})) -lt 64 ] && [ $((16#${spot:2:2})) -lt 64 ] && [ $((16#${spot:4:2})) -lt 64 ] || return 1
  done
}
# <search word> <quickbar cell>: the one item the word finds, dragged onto the cell. A search is
# a job of its own, and a busy machine shows its results seconds after the typing: a press
# before that picks whatever the grid held. The grid takes the drag once the pointer has passed
# over it after the results came.
take() {
  shot_until inventory_open inventory_shown inventory_open || fail "the inventory is not on screen for the search for \"$1\""
  click 500 100
  for _ in $(seq 1 12); do xdotool key BackSpace; done
  xdotool type --delay 80 "$1"
  shot_until "search_$1" search_shown "search_$1" || fail "the inventory's search for \"$1\" showed nothing"
  # Each letter starts a search, and a shorter word's results stay shown until the next come.
  shot_settled "search_$1" 0.002 220 130 820 580 || true
  xdotool mousemove 400 400; sleep 0.5
  local x=$((258 + 60 * $2))
  drag_through xdotool 252 162 400 300 "$x" 450 "$x" 560 "$x" 635
}
# <quickbar cell>: the play screen's quickbar shows an item in it that was not there before.
cell_taken() {
  # shellcheck disable=SC2046
  last_change="$(VORLIX_SHOT_MASK= changes hotbar_before hotbar_after $(cell_box "$1"))"
  above "$(field "$last_change" 1)" 0.05
}
# The inventory key opens the inventory; a block, the driver's seat, the engine, the bearing and
# the wheel go onto quickbar cells 3 to 7 (keys 4 to 8), and the inventory is closed again:
# returns once the play screen's quickbar shows all five. <host's user id> [<the engine's search
# word>: gas, the default, or electric]
car_parts_to_quickbar() {
  local cell
  shot hotbar_before
  xdotool key i; sleep 2
  take steel 3; take steering 4; take "${2:-gas}" 5; take rotate 6; take tyre 7
  # The pointer goes back to the middle while the inventory still has it: once the inventory
  # is closed, the view turns with every move of the mouse.
  xdotool mousemove 640 360; sleep 0.5
  xdotool key i; sleep 2
  for cell in 3 4 5 6 7; do
    shot_until hotbar_after cell_taken "$cell" ||
      fail "the item dragged onto quickbar cell $cell is not on the play screen's quickbar ($(field "$last_change" 1) of it changed)"
    echo "quickbar cell $cell: $(field "$last_change" 1) of it changed"
  done
  grep -q "Container transaction from user $1 refused" "$host_log" && fail "the host refused a quickbar request"
  return 0
}
# <shot> <key taken again afterwards>: the host's and the joined game's views, taken with the
# handbook (key 1) in hand, which draws no preview.
world_shot() { hold 1; shot "$1"; client_shot "client_$1"; hold "$2"; }
# <box variable> <least fraction> <before> <after>: that part of two shots changed at least so much.
changed_at_least() {
  local -n box="$1"
  last_change="$(changes "$3" "$4" "${box[@]}")"
  above "$(field "$last_change" 1)" "$2"
}
# <before> <after> <least changed fraction of the host's view> <of the joined game's> <what> <key
# taken again afterwards>: the after shots are retaken until both games show the change.
both_changed() {
  hold 1
  shot_until "$2" changed_at_least world "$3" "$1" "$2" ||
    fail "$5 does not show in the host's view ($(field "$last_change" 1) of it changed)"
  echo "$5: $(field "$last_change" 1) of the host's view changed"
  shot_until --client "client_$2" changed_at_least client_world "$4" "client_$1" "client_$2" ||
    fail "$5 does not show in the joined game's view ($(field "$last_change" 1) of it changed)"
  echo "$5: $(field "$last_change" 1) of the joined game's view changed"
  hold "$6"
}

# <shot taken with the handbook in hand> <what>: the item in hand shows its preview by the
# cross-hair. A click before the game has tested the preview's place builds nothing, so the
# player waits for the preview, and so does the run.
aim_box=(590 310 690 410)
preview_shown() {
  shot_until "preview_$1" changed_at_least aim_box 0.005 "$1" "preview_$1" ||
    fail "no preview of $2 by the cross-hair ($(field "$last_change" 1) of the box changed)"
}

# A new Flat creative world hosted from the main menu with a fast mouse (a quarter turn in 250
# counts: 0.36 degrees a count) and a second game joined beside it: <save name> <host's user id>
# <joining user id> <first port> <last port>. The host steps to the left of the spawn point first,
# where the joining player appears.
host_flat_world_with_guest() {
  pick_port "$4" "$5"
  settle_user host '"MouseSpeed": 2.0'
  settle_user client '"MouseSpeed": 2.0'
  xdotool mousemove 640 360
  start_menu "$2"
  find_host_window
  fill_new_world "$1" 0
  create_new_world
  wait_count "Hosting .*/Save/$1.db" 1 || fail "Create did not host the new world"
  wait_count "Load finished" 2 || fail "the new world did not finish loading"
  wait_count "Showing welcome message" 1 || fail "the new world showed no welcome window"
  close_welcome
  shot arrived
  xdotool keydown a; sleep 0.5; xdotool keyup a
  sleep 0.5
  start_second_display
  join_game "$3"
  xdotool windowfocus --sync "$window"
  sleep 2
}

# The lift placed ahead and a row of blocks dragged on its top (keys 9 and 4), seen by both games:
# <quickbar key held after> <rise of each look of the drag...>. A creation on the ground stands
# still: a car is built on the lift. 60 mouse steps down the look ray meets the ground a little
# ahead, where the lift goes; 25 back up meet the lift's top. Pressed there, the drag turns the
# view to the right by 15 counts a look, up by its rise in counts, since the drag plane stands
# across the view and a ray turned aside meets it lower: the row runs along the top's far edge.
lift_and_row() {
  look 0 60
  world_shot ground 9
  preview_shown ground "the lift"
  press 1
  both_changed ground lift 0.02 0.01 "the lift" 4
  look 0 -25
  world_shot lift_top 4
  preview_shown lift_top "the block on the lift"
  xdotool mousedown 1; sleep 0.5
  for rise in "${@:2}"; do look 15 "-$rise"; done
  xdotool mouseup 1; sleep 2
  both_changed lift_top row 0.01 0.005 "the row on the lift" "$1"
}

# Aiming by what the picture shows: <what> <finder...>. The finder, called with a shot's name
# after its own arguments, prints "<pixels> <x> <y>" of the spot to aim at. The view is turned
# (aim_counts mouse counts a pixel, 0.23 for a mouse speed of 2.0) until the spot lies within
# 4 pixels of the cross-hair, each look taken once the turned view holds still; at most 12 looks.
# Leaves the spot of the last look in aimed.
aim_counts="${aim_counts:-0.23}"
# The mouse counts the view has turned by through turn_view and aim_at_spot, right and down.
view_x=0 view_y=0
turn_view() { xdotool mousemove_relative -- "$1" "$2"; view_x=$((view_x + $1)) view_y=$((view_y + $2)); sleep 0.6; }
aim_at_spot() {
  local what="$1" x y dx dy
  shift
  for _ in $(seq 1 12); do
    shot_settled aim 0.002 || true
    aimed="$("$@" aim)"
    above "$(field "$aimed" 1)" 20 || { echo "no $what in view: $aimed"; return 1; }
    x="$(field "$aimed" 2)"; y="$(field "$aimed" 3)"
    echo "looking for the $what: $aimed"
    read -r dx dy <<<"$(python3 -c "
import sys
def counts(d):
    if abs(d) <= 4: return 0
    c = int(round(d * $aim_counts))
    return c if c != 0 else (1 if d > 0 else -1)
print(counts($x - 640), counts($y - 360))")"
    [ "$dx" = 0 ] && [ "$dy" = 0 ] && { echo "aimed at the $what: $aimed"; return 0; }
    turn_view "$dx" "$dy"
  done
  echo "the cross-hair did not settle on the $what: $aimed"; return 1
}

# ---- Screenshots and their measures ------------------------------------------------------------
shot() { xwd -silent -id "$window" >"$work/$1.xwd"; }
client_shot() { DISPLAY="$client_display" xwd -silent -root >"$work/$1.xwd"; }
# The fraction of the pixels that changed between two shots, inside an optional box.
# A loaded machine draws slowly, and a joined game trails the host: the screen is taken again
# until the check passes, for at most shot_deadline seconds (90; two busy cores under software GL
# draw a frame a second or less). shot_until [--client] <shot name> <check command...>
shot_deadline="${VORLIX_SHOT_DEADLINE:-90}"
shot_until() {
  local take=shot start=$SECONDS
  [ "$1" = --client ] && { take=client_shot; shift; }
  local name="$1"
  shift
  while :; do
    "$take" "$name"
    "$@" && { echo "$name after $((SECONDS - start)) s"; return 0; }
    [ $((SECONDS - start)) -lt "$shot_deadline" ] || { echo "$name: waited $shot_deadline s for '$*': not seen"; return 1; }
    sleep 0.3
  done
}
changed() { python3 "$measure" differs "$work/$1.xwd" "$work/$2.xwd" "${@:3}"; }
# Takes a shot once the picture holds still: again and again, a second apart, until at most a
# fraction (0.01 unless given) differs from the one before, for at most shot_deadline seconds. A
# picture to compare later ones with is taken so, not after a fixed wait: a loaded machine may
# still be drawing the world in or turning the view. A box limits the comparison to a window that
# stands over a moving scene (the main menu's camera drifts all the time).
# shot_settled [--client] <shot name> [fraction [<left> <top> <right> <bottom>]]
shot_settled() {
  local take=shot start=$SECONDS
  [ "$1" = --client ] && { take=client_shot; shift; }
  "$take" "$1"
  while :; do
    sleep 1
    mv "$work/$1.xwd" "$work/$1-before.xwd"
    "$take" "$1"
    if [ "$#" -ge 6 ]; then
      above "$2" "$(field "$(changes "$1-before" "$1" "${@:3:4}")" 1)" && return 0
    else
      above "${2:-0.01}" "$(changed "$1-before" "$1")" && return 0
    fi
    [ $((SECONDS - start)) -lt "$shot_deadline" ] || { echo "$1: waited $shot_deadline s for the picture to hold still: it did not"; return 1; }
  done
}
# "<fraction> <left> <top> <right> <bottom>" of the pixels that differ in a box of two shots.
changes() { python3 "$measure" changes "$work/$1.xwd" "$work/$2.xwd" "${@:3}"; }
# Whether more than a fraction of a box (the whole picture unless given) differs between two
# shots, for shot_until: <shot> <shot> <fraction> [box].
# <what> <before> <after> [box]: a light's effect made more of the picture brighter than darker
# (the ground and the blocks about the light, and whoever stands near it).
brightened() {
  local b
  b="$(python3 "$measure" brightened "$work/$2.xwd" "$work/$3.xwd" "${@:4}")"
  echo "$1: $(field "$b" 1) of the pixels brighter, $(field "$b" 2) darker"
  above "$(field "$b" 1)" 0.01 && above "$(field "$b" 1)" "$(python3 -c "print(3 * $(field "$b" 2))")"
}
changed_more() {
  if [ "$#" -ge 7 ]; then above "$(field "$(changes "$1" "$2" "${@:4}")" 1)" "$3"; else above "$(changed "$1" "$2")" "$3"; fi
}
# "<pixels> <centre x> <centre y> <top> <bottom> <left> <right>" of one colour's pixels, lit or
# shaded: <shot> <rrggbb> [box].
colour() { python3 "$measure" colour "$work/$1.xwd" "${@:2}"; }
# The same of the pixels of a faint grey's tint, which colour mixes up with the pale sky:
# <shot> <rrggbb> [box].
tint() { python3 "$measure" tint "$work/$1.xwd" "${@:2}"; }
# "<pixels> <centre x> <centre y>" of the strongly coloured pixels of a hue: <shot> <degrees> [box].
hue() { python3 "$measure" hue "$work/$1.xwd" "${@:2}"; }
# Whether a shot has more than a count of a hue's strongly coloured pixels, for shot_until:
# <shot> <degrees> <count> [box].
hue_more() { above "$(field "$(hue "$1" "$2" "${@:4}")" 1)" "$3"; }
# The fraction of magenta pixels in a box.
magenta_part() { python3 "$measure" part "$work/$1.xwd" "${@:2}"; }
# "<count> <left>-<right> ...": the separate stretches of magenta columns in a box.
pieces() { python3 "$measure" pieces "$work/$1.xwd" "${@:2}"; }
above() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) > float(sys.argv[2]) else 1)' "$1" "$2"; }
field() { echo "$1" | cut -d' ' -f"$2"; }
calc() { python3 -c "print($1)"; }
