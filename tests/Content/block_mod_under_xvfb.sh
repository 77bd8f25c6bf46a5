#!/usr/bin/env bash
# The fixture block mod (tests/fixtures/content/FixtureMod, written by make_mod_fixtures.py) in a
# game of two players on one store. Ann has it in her Mods folder and hosts a creative world that
# needs it; the mod is published on the store. Under Xvfb:
#  - her game loads the mod: its block and part are in the inventory, found by the word "fixture"
#    of their descriptions and shown with the mod's own icons (magenta and green);
#  - Bob joins, says yes to the download, and his game gets the mod through the store and loads it.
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

settle_user host
settle_user client
ann_user="$work/host/.local/share/Osterik/Vandrel/User/User_$ann"
mkdir -p "$ann_user/Mods" "$work/client/.local/share/Osterik/Vandrel/User/User_$bob"
cp "$work/host/.local/share/Osterik/Vandrel/User/DefaultUser/settings.json" "$ann_user/"
cp "$work/client/.local/share/Osterik/Vandrel/User/DefaultUser/settings.json" "$work/client/.local/share/Osterik/Vandrel/User/User_$bob/"
copy_mod "$ann_user/Mods/FixtureMod"
VORLIX_REQUIRED_MOD_FILE_ID=$file_id VORLIX_REQUIRED_MOD_LOCAL_ID=$local_id \
  write_save VORLIX_REQUIRED_MOD_SAVE_PATH "RequiredModSaveWriter.DISABLED_WritesAWorldNeedingAMod"

# ---- Ann hosts: the mod loads and its items are in the inventory ---------------------------------
touch "$work/host-started"
(cd "$(dirname "$game")" && exec env HOME="$work/host" XDG_DATA_HOME="$work/host/.local/share" \
  VORLIX_USER_ID=$ann VORLIX_USER_NAME=Ann "$game" -w -open "$work/world.db") >"$work/host-output.txt" 2>&1 &
host_pid=$!
host_log="$(wait_for_line "$work/host-started" "Load finished" "$host_pid")" || fail "the host did not finish loading"
grep -q "Loaded block mod Fixture Mod: 2 items" "$host_log" || fail "the host did not load the mod"
grep -E "Failed to load bank|Unable to open file|Failed to parse rotation set" "$host_log" && fail "the mod loaded with errors"
find_host_window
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
xdotool key Escape; sleep 0.5; xdotool key i; sleep 1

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
expect_games_running
echo "PASS: the host loaded the mod and shows its block and part with their icons; the joining game got it through the store and loaded it"
