#!/usr/bin/env bash
# A tile saved in the tile editor and opened again shows what it showed when it was saved, in the
# real game program driven with xdotool under Xvfb on a 1280 x 720 screen:
#  - Create terrain and Tile builder in the main menu, Ctrl+N, "Medium" and Create: a 2 x 2 tile;
#  - a drag with "Terrain Height" raises a hill; "Ground Texture", the "Dirt" cell and a drag paint
#    the ground brown beside it, the colour of the palette's dirt and not that of sand;
#  - Ctrl+S, "Hills" and Save; Ctrl+N and Create again give a flat tile in its place;
#  - Ctrl+O, the first entry (the user's tiles come first) and Load: the same pixels as before at
#    fixed points over the hill, the dirt and the plain ground.
# Usage: tile_reopen_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots as PNG
# pictures.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

# Over the hill, its flank, the dirt and plain ground: the points compared after reopening.
points=(640 420 660 400 600 460 530 520 700 560 480 380 800 470 640 520)

pick_port
settle_user host
xdotool mousemove 1200 100
start_menu 4712
find_host_window

open_tile_editor
shot editor
new_medium_tile
shot new-tile
above "$(changed editor new-tile 300 200 980 600)" 0.2 || fail "no tile was made"

click 112 152
stroke 640 420
shot hill

# The palette's "Dirt" (material 3) paints the dirt layer: brown, where sand would be yellow.
click 112 180
click 1151 213
shot_settled dirt-tool || fail "the dirt tool's picture did not settle"
stroke 520 520
shot dirt
before="$(field "$(colour dirt-tool 96683f 440 440 600 600)" 1)"
after="$(field "$(colour dirt 96683f 440 440 600 600)" 1)"
echo "dirt-coloured pixels under the stroke: $before before, $after after"
above "$after" "$(calc "$before + 400")" || fail "the Dirt brush did not paint dirt: $before -> $after"

ask_tile_name
click 640 343
xdotool type --delay 120 Hills; sleep 1
shot save-window
click 552 383
tiles="$work/host/.local/share/Osterik/Vandrel/User/DefaultUser/Tiles"
hills_saved() { [ -n "$(find "$tiles" -mindepth 2 -maxdepth 2 -name Hills.tile 2>/dev/null | head -n 1)" ]; }
wait_until "Tiles/<id>/Hills.tile" hills_saved || true
xdotool mousemove --sync 1200 700
# The name pop-up goes: the tile shows as before it, then holds still.
popup_gone() { above 0.05 "$(changed before_save_popup saved 400 250 880 470)"; }
shot_until saved popup_gone || fail "the name pop-up did not go after the save"
shot_settled saved || fail "the saved tile's picture did not settle"
saved="$(find "$tiles" -mindepth 2 -maxdepth 2 -name Hills.tile | head -n 1)"
[ -n "$saved" ] || fail "no Tiles/<id>/Hills.tile: $(find "$tiles" 2>/dev/null | head)"

# Another tile in its place, so that what comes back is the file's.
new_medium_tile
xdotool mousemove --sync 1200 700
shot_settled other || fail "the new tile's picture did not settle"
above "$(changed saved other 540 320 740 520)" 0.05 || fail "the new tile still shows the hill"

xdotool key --clearmodifiers ctrl+o
shot_until open-window changed_more other open-window 0.05 || fail "Ctrl+O showed no open window"
shot_settled open-window || true
click 450 206
click 438 530
await_line "$host_log" "Loading: .*Hills.tile" || fail "the tile was not opened again"
xdotool mousemove --sync 1200 700
# The reopened tile is drawn a while after it has loaded: the picture is taken until it holds still.
shot_until reopened changed_more open-window reopened 0.05 || true
shot_settled reopened || true

was="$(python3 "$measure" pixel "$work/saved.xwd" "${points[@]}")"
now="$(python3 "$measure" pixel "$work/reopened.xwd" "${points[@]}")"
echo "saved:    $was"
echo "reopened: $now"
python3 - "$was" "$now" <<'PY' || fail "the reopened tile does not look as it did when it was saved"
import sys
was, now = sys.argv[1].split(), sys.argv[2].split()
worst = max(abs(int(a[i:i + 2], 16) - int(b[i:i + 2], 16)) for a, b in zip(was, now) for i in (0, 2, 4))
print(f"largest channel difference at the points: {worst}")
sys.exit(0 if worst <= 8 else 1)
PY
kill -0 "$host_pid" 2>/dev/null || fail "the game ended while it was driven"
echo "PASS: $saved opened again looks as it did when it was saved"
