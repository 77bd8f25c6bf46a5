#!/usr/bin/env bash
# The options' controls and display pages in the real game program, driven with xdotool under
# Xvfb on a 1280 x 720 screen:
#  - the main menu stands under the sky;
#  - Controls: a double-click on Jump's first slot and a press of G bind G to Jump, shown in the
#    slot and written to keybinds.json;
#  - Display: the vehicle camera one step up and Apply, then Yes keeps it; one more step and
#    Apply, then no answer: after the count-down the kept value comes back;
#  - Exit, then a second start: keybinds.json and settings.json still hold both.
# Usage: options_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"
mask_menu_character

click() { xdotool mousemove --sync $1 $2; sleep 0.3; xdotool click 1; sleep 0.7; }
user="$work/host/.local/share/Osterik/Vandrel/User/DefaultUser"
# Jump's binding in keybinds.json and the stored vehicle camera mode: <expected key> <mode>.
stored() {
  python3 - "$user/keybinds.json" "$user/settings.json" "$1" "$2" <<'PY'
import json, sys
binds = json.load(open(sys.argv[1]))["KeyBinds"]
settings = json.load(open(sys.argv[2]))
jump = [b.get("K") for b in binds.get("Jump", [])]
ok = int(sys.argv[3]) in jump and 32 not in jump and settings.get("VehicleCameraMode") == int(sys.argv[4])
if not ok: print("Jump", jump, "VehicleCameraMode", settings.get("VehicleCameraMode"))
sys.exit(0 if ok else 1)
PY
}
quit_by_menu() {
  click 127 620
  click 360 693
  for _ in $(seq 1 40); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.25; done
  kill -0 "$host_pid" 2>/dev/null && fail "Exit and Yes did not end the program"
  wait "$host_pid" 2>/dev/null || true
  host_pid=""
}

pick_port
settle_user host
start_menu 4902
find_host_window
sleep 1
# The menu stands under the sky dome: its blue lightens towards the horizon (a cleared screen is
# one flat colour).
shot menu
zenith="$(python3 "$measure" pixel "$work/menu.xwd" 640 10)"
horizon="$(python3 "$measure" pixel "$work/menu.xwd" 640 200)"
[ "$zenith" != "$horizon" ] || fail "the menu shows no sky: $zenith at the top and at the horizon"
# Options, then the Controls tab: Jump's first slot double-clicked, then G.
click 127 567
click 320 201
shot controls
xdotool mousemove --sync 685 493; sleep 0.3; xdotool click --repeat 2 --delay 90 1; sleep 0.5
xdotool key g
sleep 1
shot bound
above "$(changed controls bound 640 483 730 503)" 0.01 || fail "Jump's slot did not change"
# Saved in the frame after the capture: G is Jump's key, Space no longer.
jump_keys() { python3 -c 'import json,sys; print(*[b.get("K") for b in json.load(open(sys.argv[1]))["KeyBinds"].get("Jump", [])])' "$user/keybinds.json" 2>/dev/null || true; }
for _ in $(seq 1 20); do [ "$(jump_keys)" = 71 ] && break; sleep 0.25; done
[ "$(jump_keys)" = 71 ] || fail "keybinds.json gives Jump the keys '$(jump_keys)', not G"

# Display: the vehicle camera from Free one step up, Apply and Yes: kept.
click 503 201
shot display
click 918 300
click 747 691
shot accept
above "$(changed display accept 400 260 880 460)" 0.01 || fail "Apply showed no question"
click 560 420
shot kept
above "$(changed accept kept 400 260 880 460)" 0.01 || fail "Yes left the question"
# One step more and Apply, then no answer: after 16 seconds the kept mode is back.
click 918 300
click 747 691
shot second-accept
# The count-down runs on frame times (a frame over half a second does not count): on a slow
# machine it takes longer than 16 seconds of the clock.
sleep 15
for _ in $(seq 1 30); do
  shot reverted
  above "$(changed kept reverted 400 260 880 460)" 0.01 || break
  sleep 1
done
# The picture is the kept one again: no question, the kept mode in its row.
above "$(changed kept reverted 400 260 880 460)" 0.01 && fail "the question or the changed mode is still there after the count-down"
quit_by_menu
stored 71 2 || fail "the changes were not stored"

# A second start loads them and leaves them as they were.
start_menu 4902
find_host_window
sleep 1
quit_by_menu
stored 71 2 || fail "the changes did not survive a restart"
echo "PASS: a key rebound by capture and a display change kept, then one reverted by its count-down, both kept over a restart"
