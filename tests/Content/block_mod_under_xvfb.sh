#!/usr/bin/env bash
# The fixture block mod (tests/fixtures/content/FixtureMod, written by make_mod_fixtures.py) in a
# game of two players on one store. Ann has it in her Mods folder; the mod is published on the
# store. Under Xvfb:
#  - her main menu's New game, Creative, lists the mod beside the new game; Select all ticks it and
#    Create hosts a new world with it;
#  - her game loads the mod: its block and part are in the inventory, found by the word "fixture"
#    of their descriptions and shown with the mod's own icons (magenta and green);
#  - she drags both onto her quickbar and builds the block and then the part on the ground ahead;
#  - Bob joins, says yes to the download, his game gets the mod through the store, loads it and
#    shows the block and the part she built.
# Usage: block_mod_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

colour() { python3 "$measure" colour "$work/$1.xwd" "${@:2}"; }

ann=5201 bob=5202 file_id=1000052 local_id=6d6f6400-0000-4000-8000-000000000001
fixture="$(dirname "$(realpath "$0")")/../fixtures/content/FixtureMod"
store="$work/store"
export VORLIX_WORKSHOP_FOLDER="$store"

# A copy of the fixture that knows its store id.
copy_mod() {
  cp -r "$fixture" "$1"
  python3 - "$1/description.json" "$file_id" <<'PY'
import json, sys
path, file_id = sys.argv[1], int(sys.argv[2])
description = json.load(open(path))
description["fileId"] = file_id
json.dump(description, open(path, "w"))
PY
}

mkdir -p "$store/items/$file_id" "$store/users/$ann"
copy_mod "$store/items/$file_id/content"
printf 'Ann' >"$store/users/$ann/name"
size="$(du -sb "$store/items/$file_id/content" | cut -f1)"
count="$(find "$store/items/$file_id/content" -type f | wc -l)"
cat >"$store/items/$file_id/item.json" <<JSON
{"appId": 7100, "title": "Fixture Mod", "description": "A block and a part", "owner": $ann, "state": "published",
 "timeUpdated": 5, "fileSize": $size, "fileCount": $count, "tags": ["Blocks and Parts"], "keyValueTags": []}
JSON

# A fast mouse turns a quarter in 250 pixels.
settle_user host '"MouseSpeed": 2.0'
settle_user client
ann_user="$work/host/.local/share/Osterik/Vandrel/User/User_$ann"
mkdir -p "$ann_user/Mods" "$work/client/.local/share/Osterik/Vandrel/User/User_$bob"
cp "$work/host/.local/share/Osterik/Vandrel/User/DefaultUser/settings.json" "$ann_user/"
cp "$work/client/.local/share/Osterik/Vandrel/User/DefaultUser/settings.json" "$work/client/.local/share/Osterik/Vandrel/User/User_$bob/"
copy_mod "$ann_user/Mods/FixtureMod"

# ---- Ann's new game from the main menu, with the mod ticked ------------------------------------
at() { python3 -c "import sys; l,t,w,h,fx,fy=map(float,sys.argv[1:]); print(int(l+w*fx), int(t+h*fy))" "$@"; }
click() { xdotool mousemove --sync "$1" "$2"; sleep 0.3; xdotool click 1; sleep 0.7; }
touch "$work/host-started"
(cd "$(dirname "$game")" && exec env HOME="$work/host" XDG_DATA_HOME="$work/host/.local/share" \
  VORLIX_USER_ID=$ann VORLIX_USER_NAME=Ann "$game" -w) >"$work/host-output.txt" 2>&1 &
host_pid=$!
host_log="$(wait_for_line "$work/host-started" "Load finished" "$host_pid")" || fail "the menu did not finish loading"
find_host_window
sleep 1
# The main menu's buttons (0.2 x 0.56 of the root at its bottom left): the first is New game.
# shellcheck disable=SC2046
click $(at 0 317 256 403 0.14 0.235)
new=(281 216 717 504)
game_panel=(281 292 717 428)
# shellcheck disable=SC2046
click $(at "${new[@]}" 0.13 0.08)
# The mod list beside the new game: 0.2 x 0.7 of the root at its bottom right.
mods=(1011 216 256 504)
sleep 1
shot mod-menu
# The first tile of the list, 110 x 66 at its top left: the mod's magenta preview, framed in
# orange once ticked.
tile=(1018 264 1134 336)
listed="$(colour mod-menu dc28c8 "${tile[@]}")"
echo "the new game's mod list: $(field "$listed" 1) pixels of the fixture mod's preview"
above "$(field "$listed" 1)" 3000 || fail "the new game's mod list does not show the fixture mod with its preview"
above 100 "$(field "$(colour mod-menu e87503 "${tile[@]}")" 1)" || fail "the fixture mod is ticked before Select all"
# shellcheck disable=SC2046
click $(at "${mods[@]}" 0.25 0.93)
shot mod-ticked
ticked="$(colour mod-ticked e87503 "${tile[@]}")"
echo "after Select all: $(field "$ticked" 1) pixels of the tile's frame are the ticked colour"
above "$(field "$ticked" 1)" 400 || fail "Select all did not tick the fixture mod"
type_new_world_name "Modded"
# shellcheck disable=SC2046
click $(at "${game_panel[@]}" 0.03 0.16 | awk '{print $1 + 45, $2 + 43}')
# shellcheck disable=SC2046
click $(at "${game_panel[@]}" 0.86 0.87)
for _ in $(seq 1 240); do
  [ "$(grep -c "Load finished" "$host_log" || true)" -ge 2 ] && break
  kill -0 "$host_pid" 2>/dev/null || fail "the game ended while creating the new world"
  sleep 0.5
done
[ "$(grep -c "Load finished" "$host_log" || true)" -ge 2 ] || fail "the new game did not finish loading"
grep -q "Loaded block mod Fixture Mod: 2 items" "$host_log" || fail "the host did not load the mod"
grep -E "Failed to load bank|Unable to open file|Failed to parse rotation set" "$host_log" && fail "the mod loaded with errors"
sleep 3
# The new world's welcome window holds the pointer; its Close button puts it away.
click 640 470
xdotool mousemove 640 360; sleep 2

# The inventory panel as the inventory run measures it: the item grid from (220, 130), the search
# box at (500, 100).
grid=(220 130 820 580)
xdotool key i; sleep 2
xdotool mousemove 500 100; sleep 0.3
xdotool click 1; sleep 0.3
xdotool type --delay 120 fixture; sleep 2.5
xdotool mousemove 640 700; sleep 0.5
shot searched
block="$(colour searched e61ea0 "${grid[@]}")"
part="$(colour searched 1ee6a0 "${grid[@]}")"
echo "searching \"fixture\": $(field "$block" 1) pixels of the mod block's icon, $(field "$part" 1) of the mod part's"
above "$(field "$block" 1)" 300 || fail "the inventory does not show the mod's block with its icon"
above "$(field "$part" 1)" 300 || fail "the inventory does not show the mod's part with its icon"
# Both onto the window's quickbar (cells 60 pixels wide, the sixth at x 558): the block to the
# sixth cell, the part to the seventh.
drag_through xdotool "$(field "$block" 2)" "$(field "$block" 3)" 558 400 558 635
drag_through xdotool "$(field "$part" 2)" "$(field "$part" 3)" 618 400 618 635
# The drags took the keys from the search box: Escape closes the window.
xdotool key Escape; sleep 1
grep -q "Container transaction from user $ann refused" "$host_log" && fail "the host refused the hotbar request"

# ---- Ann builds the block, then the part, on the ground ahead ------------------------------------
# The view without a ghost (slot 1 holds a tool that draws none) before and after each build.
view=(240 120 1040 600)
xdotool mousemove_relative -- 0 53; sleep 1
xdotool key 1; sleep 1; shot bare
xdotool key 6; sleep 1; shot block-ghost
xdotool click 1; sleep 2
xdotool key 1; sleep 1; shot block-built
built="$(changes bare block-built "${view[@]}")"
echo "the mod block built: $(field "$built" 1) of the view changed"
above "$(field "$built" 1)" 0.004 || fail "a click with the mod's block built nothing in sight"
xdotool mousemove_relative -- 60 0; sleep 1
shot part-bare
xdotool key 7; sleep 1; shot part-ghost
xdotool click 1; sleep 2
xdotool key 1; sleep 1; shot part-built
built_part="$(changes part-bare part-built "${view[@]}")"
echo "the mod part built: $(field "$built_part" 1) of the view changed"
above "$(field "$built_part" 1)" 0.002 || fail "a click with the mod's part built nothing in sight"
xdotool mousemove_relative -- -30 0; sleep 1
shot both

# ---- Bob joins and gets the mod through the store ------------------------------------------------
start_second_display
sleep 1
touch "$work/client-started"
(cd "$(dirname "$game")" && exec env DISPLAY="$client_display" HOME="$work/client" XDG_DATA_HOME="$work/client/.local/share" \
  VORLIX_USER_ID=$bob VORLIX_USER_NAME=Bob "$game" -w -connect_steam_id $ann -friend_steam_id $ann) >"$work/client-output.txt" 2>&1 &
client_pid=$!
client_log="$(wait_for_line "$work/client-started" "Asking whether to download 1 workshop items" "$client_pid")" ||
  fail "the joining game did not ask for the mod"
find_client_window
sleep 2
# Yes: the question's panel is 520 x 220 in the middle of the 1280 x 720 window, Yes 120 x 36 at (120, 168).
DISPLAY="$client_display" xdotool mousemove --window "$client_window" 560 436; sleep 0.5
DISPLAY="$client_display" xdotool click 1
grep -q "Load finished" "$(wait_for_line "$work/client-started" "Load finished" "$client_pid")" ||
  fail "the joining game did not finish loading after the download"
grep -q "Loaded block mod Fixture Mod: 2 items" "$client_log" || fail "the joining game did not load the mod"
[ -f "$store/users/$bob/installed/$file_id/Gui/FixtureIcons.png" ] || fail "the mod was not installed for Bob"
# Bob appears at the spawn point, before what Ann built. The block shows its own texture's red;
# the part, the same red under its blue colour, is nearly black on the bright ground.
sleep 5
client_shot joined
crate_red() { colour "$1" c43a1e 0 0 1280 600; }
# Nearly black pixels on the ground, from the row under the horizon to the quickbar: <shot> <row>.
near_black() {
  python3 - "$(dirname "$measure")" "$work/$1.xwd" "$2" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from screen_measure import Shot
shot = Shot(sys.argv[2])
dark = 0
for row in range(int(sys.argv[3]), 600, 2):
    for column in range(0, shot.width, 2):
        at = row * shot.stride + 4 * column
        dark += all(shot.pixels[at + index] < 45 for index in (shot.r, shot.g, shot.b))
print(dark * 4)
PY
}
# Ann looks down (the horizon near row 95), Bob straight ahead (near row 360).
for view in "both 120" "joined 380"; do
  set -- $view
  view="$1"
  block_seen="$(crate_red "$view")" part_seen="$(near_black "$view" "$2")"
  echo "$view: $(field "$block_seen" 1) pixels of the mod block's red, $part_seen of the mod part on the ground"
  above "$(field "$block_seen" 1)" 500 || fail "$view: the mod's block is not in sight"
  above "$part_seen" 500 || fail "$view: the mod's part is not in sight"
done
expect_games_running
echo "PASS: the new game's mod list took the mod; the host loaded it, shows its block and part with their icons and built both; the joining game got it through the store, loaded it and shows both"
