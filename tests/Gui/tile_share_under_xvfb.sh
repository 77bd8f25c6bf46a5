#!/usr/bin/env bash
# Two users on one store, one after the other on the same screen, in the real game program driven
# with xdotool under Xvfb:
#  - Ann makes a medium tile with a hill in the tile editor and saves it as "Hills", then a tile
#    "Rocks" whose description names a mod never published: sharing Rocks shows the "WARNING"
#    that names the mod, and no item is made;
#  - she shares Hills: Share, the tile and the share button create its workshop item, render its
#    preview picture (a JPEG) and upload the folder, which the store then lists as published under
#    the tile's name;
#  - Bob is subscribed to the item: his game installs it, his tile editor's open window offers
#    Hills.tile, and Open shows Ann's hill.
# Usage: tile_share_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

ann=5401 bob=5402
store="$work/store"
export VORLIX_WORKSHOP_FOLDER="$store"
settle_users $ann $bob

# A game of the user in the player's folder on the store, started into its main menu: <player>
# <user id> <name>. Sets host_pid and host_log.
start_user() {
  touch "$work/host-started"
  (cd "$(dirname "$game")" && exec env HOME="$work/$1" XDG_DATA_HOME="$work/$1/.local/share" \
    VORLIX_USER_ID="$2" VORLIX_USER_NAME="$3" "$game" -w) >"$work/$1-output.txt" 2>&1 &
  host_pid=$!
  host_log="$(wait_for_line "$work/host-started" "Load finished" "$host_pid")" || fail "the menu of $3 did not finish loading"
  find_host_window
  sleep 1
}

# ---- Ann makes the tile and shares it ------------------------------------------------------------
xdotool mousemove 1200 100
start_user host $ann Ann
open_tile_editor
new_medium_tile
click 112 152
xdotool mousemove --sync 640 420; sleep 0.3
xdotool mousedown 1
for step in $(seq 1 20); do xdotool mousemove --sync $((640 + step)) 420; sleep 0.1; done
xdotool mouseup 1
sleep 1
ask_tile_name
click 640 343
xdotool type --delay 120 Hills; sleep 1
click 552 383
# <name>: Ann's tile of that name is saved.
tile_saved() { [ -n "$(find "$(user_folder host $ann)/Tiles" -name "$1.tile")" ]; }
wait_until "Ann's Hills.tile" tile_saved Hills || fail "Ann's tile was not saved"

# A second tile whose description names a mod that was never published: sharing it is refused.
new_medium_tile
ask_tile_name
click 640 343
# The name box still holds the last name saved.
xdotool key --clearmodifiers ctrl+a; sleep 0.3
xdotool type --delay 120 Rocks; sleep 1
click 552 383
wait_until "Ann's Rocks.tile" tile_saved Rocks || fail "Ann's second tile was not saved"
hills="$(find "$(user_folder host $ann)/Tiles" -name Hills.tile)"
rocks="$(find "$(user_folder host $ann)/Tiles" -name Rocks.tile)"
[ -n "$rocks" ] || fail "Ann's second tile was not saved"
python3 - "$(dirname "$rocks")/description.json" <<'PY'
import json, sys
description = json.load(open(sys.argv[1]))
description["dependencies"] = [{"localId": "0badc0de-0000-4000-8000-000000000054", "fileId": 0}]
json.dump(description, open(sys.argv[1], "w"))
PY
# The share list holds the user's tiles in the order of their paths.
index_of() { [ "$1" = "$(printf '%s\n' "$hills" "$rocks" | sort | head -n 1)" ] && echo 0 || echo 1; }
share() {
  click 321 15
  click 450 $((206 + 24 * $(index_of "$1")))
  click 488 530
}
xdotool mousemove --sync 1200 700
shot_settled before-warning || fail "the tile editor's picture did not settle"
share "$rocks"
shot_until warning changed_more before-warning warning 0.05 340 200 940 520 || fail "no warning about the unpublished mod"
[ -z "$(ls "$store/items" 2>/dev/null)" ] || fail "a workshop item was made for a tile whose mod is unpublished"
# Its OK button closes it.
click 640 556
share "$hills"
# The progress box watches the upload until the store reports it over.
published() { [ -n "$(grep -l '"state" : "published"' "$store"/items/*/item.json 2>/dev/null | head -n 1 || true)" ]; }
wait_until "a published workshop item in the store" published || true
item="$(grep -l '"state" : "published"' "$store"/items/*/item.json 2>/dev/null | head -n 1 || true)"
[ -n "$item" ] || fail "no published workshop item: $(ls -R "$store" 2>/dev/null | head -20)"
shot uploading
item_folder="$(dirname "$item")"
file_id="$(basename "$item_folder")"
grep -q '"title" : "Hills"' "$item" || fail "the item is not titled Hills: $(cat "$item")"
[ -f "$item_folder/content/Hills.tile" ] || fail "the item holds no Hills.tile: $(ls -R "$item_folder" | head)"
[ "$(head -c 2 "$item_folder/preview.png" | od -An -tx1 | tr -d ' ')" = ffd8 ] || fail "the item's preview is no JPEG picture"
[ -n "$(find "$work/host" -path '*/Temp/TileWorkshopIcon.jpg')" ] || fail "no Temp/TileWorkshopIcon.jpg"
grep -q "\"fileId\" : $file_id" "$(dirname "$(find "$(user_folder host $ann)/Tiles" -name Hills.tile)")/description.json" ||
  fail "the tile's description does not hold its workshop file id $file_id"
kill -0 "$host_pid" 2>/dev/null || fail "Ann's game ended while it was driven"
end_game "$host_pid" "Ann's game"

# ---- Bob, subscribed, opens it ---------------------------------------------------------------------
mkdir -p "$store/users/$bob/subscribed"
touch "$store/users/$bob/subscribed/$file_id"
sleep 1
xdotool mousemove 1200 100
start_user client $bob Bob
installed() { [ -f "$store/users/$bob/installed/$file_id/Hills.tile" ]; }
wait_until "Hills.tile installed for Bob" installed || true
[ -f "$store/users/$bob/installed/$file_id/Hills.tile" ] || fail "the item was not installed for Bob"
open_tile_editor
new_medium_tile
xdotool mousemove --sync 1200 700
shot_settled bob-flat || fail "Bob's new tile did not settle"
xdotool key --clearmodifiers ctrl+o
shot_until bob-open-window changed_more bob-flat bob-open-window 0.05 || fail "Ctrl+O showed no open window"
shot_settled bob-open-window || true
click 450 206
click 438 530
await_line "$host_log" "Loading: .*installed/$file_id/Hills.tile" || fail "Bob's editor did not open the shared tile"
xdotool mousemove --sync 1200 700
shot_until bob-hills changed_more bob-flat bob-hills 0.05 540 320 740 520 || true
above "$(changed bob-flat bob-hills 540 320 740 520)" 0.05 || fail "Bob does not see Ann's hill"
kill -0 "$host_pid" 2>/dev/null || fail "Bob's game ended while it was driven"
echo "PASS: Ann shared Hills as workshop item $file_id; Bob, subscribed, opened it in his tile editor"
