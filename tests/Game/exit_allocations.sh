#!/usr/bin/env bash
# The game's report of counted allocations at exit: a game that hosted a new world and one that
# only showed the main menu are both ended from outside (SIGTERM, as closing the window) once
# loaded, and must end cleanly. What a session made and its end did not release shows up as a
# count above the menu's (the menu keeps one of its own that a session does not make).
# Usage: exit_allocations.sh <game program> <tests program>.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup --offscreen "$@"

pick_port
settle_user host

# Starts the game off screen with the given options, waits until it has loaded, ends it and
# sets left to the count its report gives: <name> <options...>.
left_at_exit() {
  local name="$1" log code
  shift
  touch "$work/$name-started"
  (cd "$(dirname "$game")" && exec env SDL_VIDEODRIVER=offscreen HOME="$work/host" \
    XDG_DATA_HOME="$work/host/.local/share" VORLIX_USER_ID=4501 "$game" -w -raknet -port "$port" "$@") \
    >"$work/$name-output.txt" 2>&1 &
  host_pid=$!
  host_log="$work/$name-output.txt"
  log="$(wait_for_line "$work/$name-started" "Load finished" "$host_pid")" || fail "the $name did not finish loading"
  load_ok "$log" "the $name"
  host_log="$log"
  kill -TERM "$host_pid"
  code=0
  wait "$host_pid" || code=$?
  host_pid=""
  [ "$code" = 0 ] || fail "the $name ended with code $code"
  left="$(sed -n 's/^Current Allocations left : \([0-9-]*\).*/\1/p' "$work/$name-output.txt" | tail -n 1)"
}

left_at_exit menu
menu="$left"
left_at_exit session -open RANDOM
session="$left"
echo "counted allocations left at exit: $menu after the menu, $session after a session"
[ -n "$menu" ] && [ -n "$session" ] || fail "a game gave no allocation report"
[ "$session" -le "$menu" ] || fail "a session left $((session - menu)) more counted allocations than the menu"
echo "PASS: a session leaves no more counted allocations at exit than the menu"
