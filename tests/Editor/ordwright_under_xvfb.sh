#!/usr/bin/env bash
# The terrain editor under Xvfb: started with a list naming a tile and a missing one, it converts
# the tile (rewritten as version 2), reports the missing one and shows the tile's sky and ground;
# a right-drag with W held flies the camera; a left-drag paints the ground under the stroke and
# changes nothing elsewhere.
#   ordwright_under_xvfb.sh <Ordwright> <tests_editor>
set -euo pipefail
source "$(dirname "$0")/../support/game_run.sh"
game_run_setup "$@"

release="$(dirname "$game")"
tiles="$work/tiles"
mkdir -p "$tiles"
ORDWRIGHT_TILE="$tiles/hills.tile" "$tests" --gtest_also_run_disabled_tests --gtest_filter=TileWriter.DISABLED_Hills \
  >"$work/writer.txt" 2>&1 || { cat "$work/writer.txt"; fail "the tile could not be written"; }
cp "$tiles/hills.tile" "$work/original.tile"
# The editor reads its configuration from its working folder; it goes again with the run.
printf '{"WorkingDir": "%s", "FOV": 45}\n' "$tiles" >"$release/editor.json"
trap 'rm -f "$release/editor.json"; game_run_finish' EXIT
printf 'hills.tile\nmissing.tile\n' >"$work/list.txt"

touch "$work/host-started"
(cd "$release" && exec "$game" "$work/list.txt") >"$host_log" 2>&1 &
host_pid=$!
editor_log=""
for _ in $(seq 1 120); do
  editor_log="$(find "$logs" -maxdepth 1 -name 'editor-*.log' -newer "$work/host-started" | sort | tail -n 1)"
  [ -n "$editor_log" ] && grep -q "Could not convert missing.tile" "$editor_log" && break
  kill -0 "$host_pid" 2>/dev/null || fail "the editor ended"
  sleep 0.5
done
host_log="$editor_log"
grep -q "Attempting to convert hills.tile" "$editor_log" || fail "no conversion was logged"
[ "$(od -An -tu4 -j4 -N4 "$tiles/hills.tile" | tr -d ' ')" = 2 ] || fail "the converted tile is not version 2"
cmp -s "$tiles/hills.tile" "$work/original.tile" || fail "the converted tile does not hold the same ground"
[ ! -e "$tiles/missing.tile" ] || fail "a tile that did not load was written"

find_host_window
title="$(xdotool getwindowname "$window")"
[ "$title" = "Vandrel Editor - Version: 0.2.2" ] || fail "the window is titled '$title'"
# The pointer rests in a corner of the sky between the steps, so the brush outline stays away.
xdotool mousemove --window "$window" 1200 40
sleep 3
shot start
read -r ground _ _ <<<"$(hue start 95 0 360 1280 720)"
read -r skyGround _ _ <<<"$(hue start 95 0 0 1280 120)"
above "$ground" 150000 || fail "too little ground in the lower half ($ground pixels)"
above 2000 "$skyGround" || fail "ground where the sky should be ($skyGround pixels)"

# Camera look while the right button is held; W flies forward. The pointer comes to rest first:
# look turns by its motion since the frame before the press.
xdotool mousemove --window "$window" 640 360
sleep 0.5
xdotool mousedown 3
xdotool keydown w
sleep 1.2
xdotool keyup w
xdotool mouseup 3
xdotool mousemove --window "$window" 1200 40
sleep 1
shot flown
moved="$(changed start flown)"
above "$moved" 0.2 || fail "the camera did not fly (changed $moved)"

# A stroke of the default texture tool across the middle, with a larger brush (wheel up).
xdotool mousemove --window "$window" 500 430
for _ in 1 2 3 4 5 6; do xdotool click 4; done
xdotool mousedown 1
for x in $(seq 500 10 780); do xdotool mousemove --window "$window" "$x" 430; sleep 0.04; done
xdotool mouseup 1
xdotool mousemove --window "$window" 1200 40
sleep 1
shot painted
under="$(changed flown painted 470 380 810 480)"
elsewhere="$(changed flown painted 0 560 1280 720)"
above "$under" 0.05 || fail "the stroke changed too little under it ($under)"
above 0.002 "$elsewhere" || fail "the stroke changed pixels away from it ($elsewhere)"
echo "PASS: converted, shown (ground $ground px), flown ($moved), painted ($under under the stroke, $elsewhere elsewhere)"
