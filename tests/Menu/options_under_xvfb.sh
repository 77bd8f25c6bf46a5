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
  ended() { ! kill -0 "$host_pid" 2>/dev/null; }
  wait_until "the program to end after Exit and Yes" ended || fail "Exit and Yes did not end the program"
  end_game "$host_pid" "the program after Exit and Yes"
  host_pid=""
}

pick_port
settle_user host
start_menu 4902
find_host_window
# The menu stands under the sky dome: its blue lightens towards the horizon (a cleared screen is
# one flat colour).
sky() { [ "$(python3 "$measure" pixel "$work/menu.xwd" 640 10)" != "$(python3 "$measure" pixel "$work/menu.xwd" 640 200)" ]; }
shot_until menu sky || fail "the menu shows no sky: $(python3 "$measure" pixel "$work/menu.xwd" 640 10) at the top and at the horizon"
# Options, then the Controls tab: Jump's first slot double-clicked, then G.
click 127 567
click 320 201
# The options window stands over the menu's drifting scene: only the window must hold still.
options_box=(281 180 997 720)
shot_settled controls 0.01 "${options_box[@]}" || fail "the Controls tab did not settle"
xdotool mousemove --sync 685 493; sleep 0.3; xdotool click --repeat 2 --delay 90 1; sleep 0.5
xdotool key g
shot_until bound changed_more controls bound 0.01 640 483 730 503 || fail "Jump's slot did not change"
# Saved in the frame after the capture: G is Jump's key, Space no longer.
jump_keys() { python3 -c 'import json,sys; print(*[b.get("K") for b in json.load(open(sys.argv[1]))["KeyBinds"].get("Jump", [])])' "$user/keybinds.json" 2>/dev/null || true; }
bound_to_g() { [ "$(jump_keys)" = 71 ]; }
wait_until "keybinds.json to give Jump the key G" bound_to_g || fail "keybinds.json gives Jump the keys '$(jump_keys)', not G"

# Display: the vehicle camera from Free one step up, Apply and Yes: kept.
click 503 201
shot_settled display 0.01 "${options_box[@]}" || fail "the Display tab did not settle"
click 918 300
click 747 691
shot_until accept changed_more display accept 0.01 400 260 880 460 || fail "Apply showed no question"
click 560 420
shot_until kept changed_more accept kept 0.01 400 260 880 460 || fail "Yes left the question"
shot_settled kept 0.01 "${options_box[@]}" || fail "the Display tab did not settle after Yes"
# One step more and Apply, then no answer: after 16 seconds the kept mode is back.
click 918 300
click 747 691
shot_until second-accept changed_more kept second-accept 0.01 400 260 880 460 || fail "the second Apply showed no question"
# The count-down runs on frame times (a frame over half a second does not count): on a slow
# machine it takes longer than 16 seconds of the clock. The picture is the kept one again: no
# question, the kept mode in its row.
reverted() { above 0.01 "$(changed kept reverted 400 260 880 460)"; }
shot_deadline=$((shot_deadline + 60)) shot_until reverted reverted ||
  fail "the question or the changed mode is still there after the count-down"
quit_by_menu
stored 71 2 || fail "the changes were not stored"

# A second start loads them and leaves them as they were.
start_menu 4902
find_host_window
# The menu's Exit button answers once the menu is drawn.
shot_until menu sky || fail "the menu shows no sky after the restart"
quit_by_menu
stored 71 2 || fail "the changes did not survive a restart"
echo "PASS: a key rebound by capture and a display change kept, then one reverted by its count-down, both kept over a restart"
