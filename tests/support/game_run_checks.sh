#!/usr/bin/env bash
# The end of a game run (game_run.sh) fails it on what the games' logs and exit codes say, with
# the line that did it, whatever the run's own steps found. A stand-in game program, a script
# that writes a game's log and quits on TERM with a chosen code, is driven by small runs, one for
# each case of the table below.
set -euo pipefail
support="$(dirname "$(realpath "$0")")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/GameFolder/Release" "$scratch/GameFolder/Logs"
game="$scratch/GameFolder/Release/Vandrel"
cat >"$game" <<'GAME'
#!/usr/bin/env bash
# Holds its log open, as the game does; FAKE_LINES go in at the start, FAKE_END_LINES at the quit
# (and FAKE_STDERR on its error output), which ends with FAKE_CODE, or on FAKE_SIGNAL; FAKE_WRITES
# names a file it writes. Started without the resting check, it logs an error.
exec 3>>"../Logs/game-$(date +%Y%m%d-%H%M%S)-$$.log"
quit() {
  [ -n "${FAKE_END_LINES:-}" ] && printf '%s\n' "$FAKE_END_LINES" >&3
  [ -n "${FAKE_STDERR:-}" ] && printf '%s\n' "$FAKE_STDERR" >&2
  [ -n "${FAKE_SIGNAL:-}" ] && kill -"$FAKE_SIGNAL" $$
  exit "${FAKE_CODE:-0}"
}
trap quit TERM
[ -n "${FAKE_WRITES:-}" ] && echo '{}' >"$FAKE_WRITES"
echo "12:00:00 (0) Loading Game..." >&3
[ "${VORLIX_CHECK_RESTING:-}" = 1 ] || echo "12:00:00 (0) ERROR: started without VORLIX_CHECK_RESTING=1" >&3
[ -n "${FAKE_LINES:-}" ] && printf '%s\n' "$FAKE_LINES" >&3
echo "12:00:01 (1) Load finished" >&3
while :; do sleep 0.1 & wait $! || true; done
GAME
chmod +x "$game"
# The run of a case: the host started, PROVOKED named as provoked, RESTART the host ended by the
# run and started again (the first log then is no longer the host's).
cat >"$scratch/run.sh" <<'RUN'
set -euo pipefail
source "$SUPPORT/game_run.sh"
game_run_setup --offscreen "$@"
port=1
[ -n "${PROVOKED:-}" ] && provokes "$PROVOKED"
start_host 1 RANDOM offscreen
if [ -n "${RESTART:-}" ]; then
  end_game "$host_pid" "the first host"
  FAKE_LINES="" start_host 1 RANDOM offscreen
fi
echo "the run's steps passed"
RUN

planted="12:00:00 (0) ERROR: ASSERT: '0 && \"planted\"' : Planted(7)"
failures=0
# <name> <expected exit> <text the output must hold, or -> <VAR=value...>
check() {
  local name="$1" expected="$2" text="$3" code=0
  shift 3
  env FAKE_LINES= FAKE_END_LINES= FAKE_STDERR= FAKE_CODE= FAKE_SIGNAL= FAKE_WRITES= PROVOKED= RESTART= "$@" SUPPORT="$support" \
    VORLIX_LOG_DEADLINE=20 bash "$scratch/run.sh" "$game" /bin/true >"$scratch/out.txt" 2>&1 || code=$?
  if [ "$code" != "$expected" ] || { [ "$text" != - ] && ! grep -qF -- "$text" "$scratch/out.txt"; }; then
    echo "FAIL: $name: exit $code (expected $expected), output:"; sed 's/^/  | /' "$scratch/out.txt"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
  rm -rf "$scratch/GameFolder/Logs/"* "$scratch/GameFolder/Release/settings.json"
}
check "a clean log and a clean quit pass" 0 "the run's steps passed"
check "an assertion fails the run with its text" 1 "ASSERT: '0 && \"planted\"' : Planted(7)" FAKE_LINES="$planted"
check "an assertion logged during the quit fails it" 1 "Planted(7)" FAKE_END_LINES="$planted"
check "an ERROR line no step provoked fails it" 1 "ERROR: Could not open the door" \
  FAKE_LINES="12:00:00 (0) ERROR: Could not open the door"
check "an ERROR line the run names passes" 0 - \
  FAKE_LINES="12:00:00 (0) [Network] ERROR: Could not open the door" PROVOKED="Could not open the (door|gate)"
check "a named ERROR line excuses no other" 1 "ERROR: Could not find the key" \
  FAKE_LINES=$'12:00:00 (0) ERROR: Could not open the door\n12:00:00 (0) ERROR: Could not find the key' PROVOKED="open the door"
check "a name that matches an assertion does not excuse it" 1 "Planted(7)" FAKE_LINES="$planted" PROVOKED="planted"
check "a warning passes" 0 - FAKE_LINES="12:00:00 (0) WARNING: the door is stuck"
check "a non-zero exit after the quit fails it" 1 "ended with code 3" FAKE_CODE=3
check "an end on a signal fails it" 1 "ended on signal ABRT" FAKE_SIGNAL=ABRT
check "a resting body changed without notice fails it by name" 1 "changed without notice: it has a velocity" \
  FAKE_STDERR="A resting body (object 3 of 9) was changed without notice: it has a velocity." FAKE_SIGNAL=ABRT
check "a game the run ended itself is checked too" 1 "the first host (process" RESTART=1 FAKE_CODE=4
check "the log of a game that has gone is checked" 1 "Planted(7)" RESTART=1 FAKE_LINES="$planted"
check "a file written beside the program fails it" 1 "changed the build's $scratch/GameFolder/Release/settings.json" \
  FAKE_WRITES="$scratch/GameFolder/Release/settings.json"
check "a file written into the log folder passes" 0 - FAKE_WRITES="$scratch/GameFolder/Logs/extra.txt"
[ "$failures" = 0 ] || { echo "$failures cases failed"; exit 1; }
echo "PASS: the end of a run fails it on assertions, unprovoked ERROR lines and bad exits"
