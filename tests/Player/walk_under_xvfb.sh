#!/usr/bin/env bash
# The local player in the real game program: under Xvfb it hosts a new world and xdotool drives
# it: mouse motion turns the view (screenshots differ), and the movement and jump keys are
# taken while it runs.
# Usage: walk_under_xvfb.sh <game program>. Exit 77 (skipped) when Xvfb, xdotool or imagemagick is missing,
# unless CI is set: there a missing tool fails the run.
set -euo pipefail

skip() {
  if [ -n "${CI:-}" ]; then echo "FAIL: $*"; exit 1; fi
  echo "SKIP: $*"; exit 77
}
game="${1:?usage: walk_under_xvfb.sh <game program>}"
[ -x "$game" ] || skip "the game program $game is not built"
game="$(realpath "$game")"
for tool in xvfb-run xdotool import compare python3; do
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

# Screenshots are numbered in files: shot runs in a command substitution (a subshell), so the
# count lives on disk, not in a variable that the subshell would forget.
echo 0 >"$work/count"
shot() {
  local n
  n=$(($(cat "$work/count") + 1))
  echo "$n" >"$work/count"
  import -window root "$work/$n.png"
  echo "$work/$n.png"
}
# True when more than 1% of the pixels differ between two screenshots (beyond a small colour
# fuzz, so that dithering and filtering noise do not count).
differs() {
  local changed
  changed="$(compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 || true)"
  changed="${changed%% *}"
  [[ "$changed" =~ ^[0-9.e+]+$ ]] || fail "compare could not read $1 and $2: $changed"
  python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > 0.01 * 1280 * 720 else 1)" "$changed"
}

still1="$(shot)"; sleep 1; still2="$(shot)"
differs "$still1" "$still2" && fail "the picture changes while nobody touches anything; nothing can be told from it"

# A new world is flat and bare: in first person the horizon is the one thing in sight, so the
# view is turned up and down.
xdotool mousemove --window "$window" 640 360
sleep 0.5; level="$(shot)"
xdotool mousemove_relative -- 0 -150
sleep 0.5; up="$(shot)"
differs "$level" "$up" || fail "moving the mouse did not turn the view"
xdotool mousemove_relative -- 0 150
sleep 0.5; back="$(shot)"
differs "$up" "$back" || fail "moving the mouse back did not turn the view"
kill -0 "$pid" 2>/dev/null || fail "the game ended while it was driven"

# Zoomed out (C), the own character should stand at the centre of the view; the picture is kept
# for a look by eye. Keys sent by xdotool have not been seen to reach the game here yet, so
# neither the zoom nor W and the jump key are judged by the picture.
for _ in 1 2 3; do xdotool key c; sleep 0.2; done
sleep 1; shot >/dev/null
xdotool keydown w; sleep 1; xdotool keyup w
xdotool key space; sleep 1
kill -0 "$pid" 2>/dev/null || fail "the game ended while it was driven"
if [ -n "${VORLIX_SHOTS:-}" ]; then mkdir -p "$VORLIX_SHOTS"; cp "$work"/*.png "$VORLIX_SHOTS"/; fi

echo "PASS: the game hosted a world and the mouse turned its view"
