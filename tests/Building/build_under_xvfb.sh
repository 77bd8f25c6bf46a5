#!/usr/bin/env bash
# Building in the real game program. Under Xvfb the game hosts a save with a magenta tower ahead of
# the spawn point (written by the tests program), a second game joins it on a display of its own,
# and xdotool drives the host, which stands a little to the left of the spawn point and looks down
# at the ground ahead:
#  - key 3 selects the plank block of the default hotbar: its ghost shows in the block's colour;
#  - a click with the create button builds the block where the ghost was;
#  - a drag with the create button builds a box of blocks;
#  - a drag with the attack button over a face of the box removes it, a click the single block;
#  - both windows show the plank colour once a block is built, and none once they are removed.
# The create and attack buttons are those of the default key bindings: left and right.
# Usage: build_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb, xdotool
# or xwd is missing, unless CI is set: there a missing tool fails the run. VORLIX_SHOTS=<folder>
# keeps the screenshots as PNG pictures.
set -euo pipefail

skip() {
  if [ -n "${CI:-}" ]; then echo "FAIL: $*"; exit 1; fi
  echo "SKIP: $*"; exit 77
}
game="${1:?usage: build_under_xvfb.sh <game program> <tests program>}"
tests="${2:?usage: build_under_xvfb.sh <game program> <tests program>}"
[ -x "$game" ] || skip "the game program $game is not built"
[ -x "$tests" ] || skip "the tests program $tests is not built"
game="$(realpath "$game")"
tests="$(realpath "$tests")"
for tool in xvfb-run Xvfb xdotool xwd python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
if [ -z "${VORLIX_UNDER_XVFB:-}" ]; then
  export VORLIX_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" bash "$0" "$game" "$tests"
fi
measure="$(dirname "$(realpath "$0")")/../Player/screen_measure.py"

work="$(mktemp -d)"
logs="$(dirname "$game")/../Logs"
mkdir -p "$logs"
host_pid="" client_pid="" client_x=""
finish() {
  for pid in $host_pid $client_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  if [ -n "$client_x" ]; then kill "$client_x" 2>/dev/null || true; wait "$client_x" 2>/dev/null || true; fi
  if [ -n "${VORLIX_SHOTS:-}" ] && ls "$work"/*.xwd >/dev/null 2>&1; then
    mkdir -p "$VORLIX_SHOTS"
    for shot in "$work"/*.xwd; do python3 "$measure" png "$shot" "$VORLIX_SHOTS/$(basename "$shot" .xwd).png" >/dev/null || true; done
  fi
  if [ "${keep:-0}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap finish EXIT
host_log="$work/host-output.txt"
fail() { echo "FAIL: $*"; tail -n 30 "$host_log" || true; keep=1; exit 1; }

# ---- The save, the two players and their settings --------------------------------------------
VORLIX_LANDMARK_SAVE_PATH="$work/world.db" "$tests" --gtest_also_run_disabled_tests \
  --gtest_filter='DISABLED_LandmarkSave.Writes' >"$work/writer.txt" 2>&1 ||
  { cat "$work/writer.txt"; fail "the save could not be written"; }
port="$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
# Light graphics settings keep the software renderer quick; a fast mouse turns a quarter in 250
# pixels.
settle_user() {
  local folder="$work/$1/.local/share/Osterik/Vandrel/User/DefaultUser"
  mkdir -p "$folder"
  cat >"$folder/settings.json" <<'EOF'
{"ShadowQuality": 0, "ShadowResolution": 0, "SSAO": 0, "FXAA": 0, "DOF": 0, "Bloom": 0, "Godrays": 0,
 "CameraShake": 0, "MouseSpeed": 2.0, "Language": "English"}
EOF
}
settle_user host
settle_user client

newest_log() { find "$logs" -maxdepth 1 -name 'game-*.log' -newer "$1" | sort | tail -n 1; }
wait_for_line() {  # marker, line
  local log=""
  for _ in $(seq 1 240); do
    log="$(newest_log "$1")"
    [ -n "$log" ] && grep -q "$2" "$log" && { echo "$log"; return 0; }
    sleep 0.5
  done
  return 1
}

touch "$work/host-started"
(cd "$(dirname "$game")" && HOME="$work/host" XDG_DATA_HOME="$work/host/.local/share" VORLIX_USER_ID=4201 \
  exec "$game" -w -raknet -port "$port" -open "$work/world.db") >"$host_log" 2>&1 &
host_pid=$!
host_game_log="$(wait_for_line "$work/host-started" "Load finished")" || fail "the host did not finish loading"
host_log="$host_game_log"
window="$(timeout 30 xdotool search --sync --onlyvisible --pid "$host_pid" | head -n 1 || true)"
[ -n "$window" ] || fail "no host window"
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 640 360
sleep 1

# The host steps to the left of the spawn point, where the joining player appears.
xdotool keydown a; sleep 0.5; xdotool keyup a
sleep 0.5

exec 3>"$work/client-display"
Xvfb -displayfd 3 -screen 0 1280x720x24 -noreset >"$work/client-xvfb.txt" 2>&1 &
client_x=$!
exec 3>&-
for _ in $(seq 1 50); do [ -s "$work/client-display" ] && break; sleep 0.1; done
[ -s "$work/client-display" ] || fail "the second display did not start"
client_display=":$(cat "$work/client-display")"
sleep 1  # a log file name has the second in it: the client's must not be the host's
touch "$work/client-started"
(cd "$(dirname "$game")" && DISPLAY="$client_display" HOME="$work/client" XDG_DATA_HOME="$work/client/.local/share" \
  VORLIX_USER_ID=4202 exec "$game" -w -raknet -connect 127.0.0.1 -port "$port") >"$work/client-output.txt" 2>&1 &
client_pid=$!
client_log="$(wait_for_line "$work/client-started" "Load finished")" || fail "the joining game did not finish loading"
[ "$client_log" != "$host_log" ] || fail "the joining game's log is the host's"
sleep 2

shot() { xwd -silent -id "$window" >"$work/$1.xwd"; }
client_shot() { DISPLAY="$client_display" xwd -silent -root >"$work/$1.xwd"; }
# "<pixels> <centre x> <centre y> <top> <bottom> <left> <right>" of the plank colour in a shot,
# left of the block the host holds in its hand at the bottom right.
plank() { python3 "$measure" colour "$work/$1.xwd" c49a5c 0 0 1100 720; }
above() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) > float(sys.argv[2]) else 1)' "$1" "$2"; }
field() { echo "$1" | cut -d' ' -f"$2"; }
times() { python3 -c "print($1 * $2)"; }
few=200  # plank pixels below this are noise: nothing built is in sight

# ---- Looking down at the ground ahead, nothing in the plank colour ------------------------------
xdotool mousemove_relative -- 0 50
sleep 1
shot bare; client_shot client_bare
host_bare="$(plank bare)" client_bare="$(plank client_bare)"
echo "plank before building: host $host_bare, joined $client_bare"
above "$few" "$(field "$host_bare" 1)" && above "$few" "$(field "$client_bare" 1)" ||
  fail "the plank colour is in sight before anything is built"

# ---- Key 3 selects the block: its ghost shows at the centre --------------------------------------
xdotool key 3
sleep 1; shot ghost
ghost="$(python3 "$measure" changes "$work/bare.xwd" "$work/ghost.xwd" 320 120 960 600)"
echo "ghost (changed fraction, left top right bottom): $ghost"
above "$(field "$ghost" 1)" 0.002 || fail "key 3 showed no ghost"

# ---- A click with the create button builds it where the ghost was --------------------------------
xdotool click 1
sleep 1.5; shot built; client_shot client_built
host_one="$(plank built)" client_one="$(plank client_built)"
echo "one block: host $host_one, joined $client_one"
above "$(field "$host_one" 1)" 400 || fail "the click built no plank block in the host's view"
for axis in "2 2 4" "3 3 5"; do  # centre x inside left..right, centre y inside top..bottom
  set -- $axis
  above "$(field "$host_one" "$1")" "$(field "$ghost" "$2")" && above "$(field "$ghost" "$3")" "$(field "$host_one" "$1")" ||
    fail "the block was not built where the ghost was: block $host_one, ghost $ghost"
done
# The joined game stands at the spawn point, the host a step to its left: the block is ahead and to
# the left, below the horizon.
above "$(field "$client_one" 1)" 400 || fail "the joined game does not show the block in its colour"
above 640 "$(field "$client_one" 2)" && above "$(field "$client_one" 3)" 360 ||
  fail "the joined game shows the block elsewhere: $client_one"

# ---- A drag with the create button builds a box, to the right of the block -----------------------
xdotool mousemove_relative -- 60 0
sleep 0.8
xdotool mousedown 1; sleep 0.3
xdotool mousemove_relative -- 40 0; sleep 0.5
xdotool mouseup 1
sleep 1.5; shot box; client_shot client_box
host_box="$(plank box)" client_box="$(plank client_box)"
echo "block and box: host $host_box, joined $client_box"
above "$(field "$host_box" 1)" "$(times "$(field "$host_one" 1)" 3)" ||
  fail "the drag built no box in the host's view: $host_one, then $host_box"
above "$(field "$client_box" 1)" "$(times "$(field "$client_one" 1)" 2)" ||
  fail "the joined game does not show the box: $client_one, then $client_box"
above "$(field "$client_box" 7)" "$(( $(field "$client_one" 7) + 40 ))" ||
  fail "the joined game does not show the box to the right of the block: $client_one, then $client_box"

# ---- The attack button removes: a drag over the box's face, a click on the block ----------------
# Pressed on the top of the box where its drag began, a little above the ground there, released
# where it ended.
xdotool mousemove_relative -- -40 -6; sleep 0.8
xdotool mousedown 3; sleep 0.3
xdotool mousemove_relative -- 40 0; sleep 0.5
xdotool mouseup 3
sleep 1.5; shot box_removed; client_shot client_box_removed
host_left="$(plank box_removed)" client_left="$(plank client_box_removed)"
echo "the box removed: host $host_left, joined $client_left"
above "$(times "$(field "$host_box" 1)" 0.5)" "$(field "$host_left" 1)" || fail "the box is still in the host's view"
above "$(times "$(field "$client_one" 1)" 1.3)" "$(field "$client_left" 1)" ||
  fail "the joined game still shows the box: $client_left"
above "$(field "$client_left" 1)" "$(times "$(field "$client_one" 1)" 0.7)" ||
  fail "the joined game lost the single block with the box: $client_left"
xdotool mousemove_relative -- -100 6; sleep 0.8
xdotool click 3
sleep 1.5; shot removed; client_shot client_removed
host_none="$(plank removed)" client_none="$(plank client_removed)"
echo "all removed: host $host_none, joined $client_none"
above "$few" "$(field "$host_none" 1)" || fail "the block is still in the host's view: $host_none"
above "$few" "$(field "$client_none" 1)" || fail "the joined game still shows the block: $client_none"

kill -0 "$host_pid" 2>/dev/null || fail "the host ended while it was driven"
kill -0 "$client_pid" 2>/dev/null || fail "the joined game ended while it was driven"
echo "PASS: key 3 showed the ghost, a click built the block there, a drag built a box, the attack button removed both, and the joined game showed the same"
