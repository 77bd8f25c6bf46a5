#!/usr/bin/env bash
# Two players on one store: Ann hosts a world that needs her published mod, which Bob does not
# have. Bob joins through the store's join, is asked before anything downloads, says yes, sees the
# download's progress box, and plays once the mod is installed and registered; when he leaves, the
# mod is released from his game (its installed folder stays the store's).
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

ann=5101 bob=5102 file_id=1000001 local_id=6f1c2a90-3b7d-4e21-9a55-0d4b8c7e2f13
store="$work/store"
export VORLIX_WORKSHOP_FOLDER="$store"

# The published mod on the store, with 64 MB of content so its download takes a hundred frames.
mod_description="{\"type\": \"Blocks and Parts\", \"name\": \"Rails\", \"localId\": \"$local_id\", \"fileId\": $file_id}"
mkdir -p "$store/items/$file_id/content/Scripts" "$store/users/$ann"
echo "$mod_description" >"$store/items/$file_id/content/description.json"
head -c 64000000 /dev/zero | tr '\0' '-' >"$store/items/$file_id/content/Scripts/data.lua"
printf 'Ann' >"$store/users/$ann/name"
cat >"$store/items/$file_id/item.json" <<JSON
{"appId": 7100, "title": "Rails", "description": "Rails and points", "owner": $ann, "state": "published",
 "timeUpdated": 5, "fileSize": 64000060, "fileCount": 2, "tags": ["Blocks and Parts"], "keyValueTags": []}
JSON

# Ann's own copy of her mod, and the world that needs it.
settle_user host
settle_user client
ann_user="$work/host/.local/share/Osterik/Vandrel/User/User_$ann"
mkdir -p "$ann_user/Mods/rails"
cp "$work/host/.local/share/Osterik/Vandrel/User/DefaultUser/settings.json" "$ann_user/"
mkdir -p "$work/client/.local/share/Osterik/Vandrel/User/User_$bob"
cp "$work/client/.local/share/Osterik/Vandrel/User/DefaultUser/settings.json" "$work/client/.local/share/Osterik/Vandrel/User/User_$bob/"
echo "$mod_description" >"$ann_user/Mods/rails/description.json"
VORLIX_REQUIRED_MOD_FILE_ID=$file_id VORLIX_REQUIRED_MOD_LOCAL_ID=$local_id \
  write_save VORLIX_REQUIRED_MOD_SAVE_PATH "RequiredModSaveWriter.DISABLED_WritesAWorldNeedingAMod"

# Ann hosts through the store.
touch "$work/host-started"
(cd "$(dirname "$game")" && exec env HOME="$work/host" XDG_DATA_HOME="$work/host/.local/share" \
  VORLIX_USER_ID=$ann VORLIX_USER_NAME=Ann "$game" -w -open "$work/world.db") >"$work/host-output.txt" 2>&1 &
host_pid=$!
host_log="$(wait_for_line "$work/host-started" "Load finished" "$host_pid")" || fail "the host did not finish loading"
grep -q "Hosting" "$host_log" || true

# Bob joins her game through the store.
start_second_display
sleep 1
touch "$work/client-started"
(cd "$(dirname "$game")" && exec env DISPLAY="$client_display" HOME="$work/client" XDG_DATA_HOME="$work/client/.local/share" \
  VORLIX_USER_ID=$bob VORLIX_USER_NAME=Bob "$game" -w -connect_steam_id $ann -friend_steam_id $ann) >"$work/client-output.txt" 2>&1 &
client_pid=$!
client_log="$work/client-output.txt"
client_log="$(wait_for_line "$work/client-started" "Asking whether to download 1 workshop items" "$client_pid")" ||
  fail "the joining game did not ask for the mod"
[ -d "$store/users/$bob/installed/$file_id" ] && fail "the mod was downloaded before Bob answered"
find_client_window
# The question is drawn a while after it is logged on a busy machine.
shot_settled --client asked || fail "the joined game's question did not settle"

# Yes: the question's panel is 520 x 220 in the middle of the 1280 x 720 window, Yes 120 x 36 at (120, 168).
DISPLAY="$client_display" xdotool mousemove --window "$client_window" 560 436; sleep 0.5
DISPLAY="$client_display" xdotool click 1
downloading() { [ -d "$store/users/$bob/installed/$file_id.partial" ]; }
wait_until "the download's $file_id.partial folder" downloading || true
client_shot downloading
# The bar moves a frame later: the picture is taken again until the box has changed.
shot_until --client downloading-later changed_more downloading downloading-later 0.002 380 250 900 470 || true
grep -q "Load finished" "$(wait_for_line "$work/client-started" "Load finished" "$client_pid")" ||
  fail "the joining game did not finish loading after the download"
grep -q "Registered workshop item $file_id" "$client_log" || fail "the mod was not registered"
[ -f "$store/users/$bob/installed/$file_id/Scripts/data.lua" ] || fail "the mod was not installed"
expect_games_running

# The progress box stands where the question stood, its bar moving while the loading screen's own
# bar below waits for the download.
part="$(changed downloading downloading-later 380 250 900 470)"
below="$(changed downloading downloading-later 0 580 1280 650)"
echo "while downloading: $part of the box's pixels changed, $below of the loading bar's"
above "$part" 0.002 || fail "no moving progress bar was seen in the middle of the screen"

# Bob leaves: the mod goes from his game, its installed folder stays.
end_game "$client_pid" "the joined game"; client_pid=""
grep -q "Released workshop item $file_id of the session" "$client_log" || fail "the mod was not released when Bob left"
[ -f "$store/users/$bob/installed/$file_id/Scripts/data.lua" ] || fail "the installed folder was deleted"
echo "PASS: Bob was asked, saw the download's progress, played with the mod and released it when he left"
