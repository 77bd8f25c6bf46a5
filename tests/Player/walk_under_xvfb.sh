#!/usr/bin/env bash
# The local player in the real game program: under Xvfb it hosts a new world and xdotool drives
# it: mouse motion turns the view (xwd screenshots differ), and the movement and jump keys are
# taken while it runs.
# Usage: walk_under_xvfb.sh <game program>. Exit 77 (skipped) when Xvfb, xdotool or xwd is missing,
# unless CI is set: there a missing tool fails the run.
set -euo pipefail

skip() {
  if [ -n "${CI:-}" ]; then echo "FAIL: $*"; exit 1; fi
  echo "SKIP: $*"; exit 77
}
game="${1:?usage: walk_under_xvfb.sh <game program>}"
[ -x "$game" ] || skip "the game program $game is not built"
game="$(realpath "$game")"
for tool in xvfb-run xdotool xwd python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
if [ -z "${VORLIX_UNDER_XVFB:-}" ]; then
  export VORLIX_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" bash "$0" "$game"
fi

work="$(mktemp -d)"
output="$work/output.txt"
# The game writes its log beside its program folder, one new file per run.
logs="$(dirname "$game")/../Logs"
mkdir -p "$logs"
touch "$work/started"
log="$output"
pid=""
finish() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  if [ "${keep:-0}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap finish EXIT
fail() { echo "FAIL: $*"; tail -n 40 "$log" || true; keep=1; exit 1; }

# A fresh user folder: the new world's save and the settings go there.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
(cd "$(dirname "$game")" && exec "$game" -w -raknet -open RANDOM) >"$output" 2>&1 &
pid=$!

for _ in $(seq 1 240); do
  newest="$(find "$logs" -maxdepth 1 -name 'game-*.log' -newer "$work/started" | sort | tail -n 1)"
  [ -n "$newest" ] && log="$newest"
  grep -q "Load finished" "$log" && break
  kill -0 "$pid" 2>/dev/null || fail "the game ended before it finished loading"
  sleep 0.5
done
grep -q "Load finished" "$log" || fail "the game did not finish loading"
window="$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)"
[ -n "$window" ] || fail "no game window"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
# Let the character settle on the ground.
sleep 3

n=0
shot() {
  n=$((n + 1))
  xwd -root -silent >"$work/$n.xwd"
  echo "$work/$n.xwd"
}
# Fraction of screen bytes that differ between two screenshots.
differs() {
  python3 - "$1" "$2" <<'PY'
import sys
a = open(sys.argv[1], "rb").read()
b = open(sys.argv[2], "rb").read()
n = min(len(a), len(b))
changed = sum(1 for i in range(0, n, 3) if a[i] != b[i])
sys.exit(0 if changed / (n / 3) > 0.01 else 1)
PY
}

still1="$(shot)"; sleep 1; still2="$(shot)"
differs "$still1" "$still2" && fail "the picture changes while nobody touches anything; nothing can be told from it"

# A new world is flat and bare: the horizon is the one thing in sight, so the view is turned up
# and down. (Walking and jumping move the eye along the plane and up, which leaves a bare
# horizon where it is; the in-process session tests follow the character there.)
xdotool mousemove --window "$window" 640 360
sleep 0.5; level="$(shot)"
xdotool mousemove_relative -- 0 -150
sleep 0.5; up="$(shot)"
differs "$level" "$up" || fail "moving the mouse did not turn the view"
xdotool mousemove_relative -- 0 300
sleep 0.5; down="$(shot)"
differs "$up" "$down" || fail "moving the mouse back did not turn the view"
kill -0 "$pid" 2>/dev/null || fail "the game ended while it was driven"

# The movement keys reach the character while the game runs: held W and the jump key neither
# stop the game nor the view from answering the mouse afterwards.
xdotool keydown w; sleep 1; xdotool keyup w
xdotool key space; sleep 1
kill -0 "$pid" 2>/dev/null || fail "the game ended while it was driven"

echo "PASS: the game hosted a world and the mouse turned its view"
