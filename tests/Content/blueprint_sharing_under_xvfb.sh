#!/usr/bin/env bash
# Two users on one store, each in a game of their own. Ann uses her empty lift: the import screen
# opens on her blueprint, and Share creates its workshop item, writes the item's "fileId" into
# description.json, renders the 1920 x 1080 share image and uploads the folder with its title,
# description, type tag and owner. Bob is subscribed to the item on the store; his game downloads
# and registers it, and using his own lift shows the blueprint in his import screen under the
# store's name of its owner.
# Usage: blueprint_sharing_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when
# Xvfb, xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

ann=5201 bob=5202 local_id=3d9c7a51-6e2b-4f08-b1c4-92a7e5d0f6b3
store="$work/store"
export VORLIX_WORKSHOP_FOLDER="$store"
write_save VORLIX_TOOLS_SAVE_PATH 'DISABLED_ToolsSave.Writes'
cp "$work/world.db" "$work/bob-world.db"
settle_users $ann $bob
blueprint="$(user_folder host $ann)/Blueprints/$local_id"
mkdir -p "$blueprint"
cat >"$blueprint/description.json" <<JSON
{"type": "Blueprint", "version": 0, "localId": "$local_id", "name": "Wheelbarrow #{ALERT}", "description": "A yellow crate"}
JSON
echo '{"bodies": [], "version": 3}' >"$blueprint/blueprint.json"
# The blueprint has no icon yet: both games say so when they find it (the import screen draws one).
provokes "Blueprint without icon file"

# Drives the game on a display: <display> then xdotool's arguments.
on() { local display="$1"; shift; DISPLAY="$display" xdotool "$@"; }
turn() { on "$1" mousemove_relative -- "$2" "$3"; sleep 0.6; }
# To the station, as the creation screens' run goes, and the lift placed empty on the ground
# ahead and to the left (where that run sets it down with the crate); the view stays on the lift,
# whose use opens the import screen while nothing stands on it. Each step waits for the game's
# picture: <display> <window>.
to_lift() {
  local host_display="$DISPLAY" host_window="$window"
  export DISPLAY="$1"
  window="$2"
  to_station
  xdotool key 9
  turn "$1" -1000 181
  turn "$1" 330 15
  shot_settled lift_aimed || fail "the view did not settle where the lift goes"
  xdotool click 1
  shot_until lift_placed changed_more lift_aimed lift_placed 0.01 || fail "the lift was not placed"
  xdotool key e
  export DISPLAY="$host_display"
  window="$host_window"
}
lines() { grep -c "$2" "$1" || true; }
# Waits for the log to hold the line at least that often: <log> <line> <count>.
await() {
  local start=$SECONDS
  until [ "$(lines "$1" "$2")" -ge "$3" ]; do
    [ $((SECONDS - start)) -lt "$log_deadline" ] || { gave_up "'$2' $3 times in $(basename "$1")" "$log_deadline"; return 1; }
    sleep 0.5
  done
}

# ---- Ann shares her blueprint from the import screen -------------------------------------------
# Both games run on the store (as the required items' run starts them), which gives each user
# its own folder and the workshop.
xdotool mousemove 640 360
touch "$work/host-started"
(cd "$(dirname "$game")" && exec env HOME="$work/host" XDG_DATA_HOME="$work/host/.local/share" \
  VORLIX_USER_ID=$ann VORLIX_USER_NAME=Ann "$game" -w -open "$work/world.db") >"$work/host-output.txt" 2>&1 &
host_pid=$!
host_log="$(wait_for_line "$work/host-started" "Load finished" "$host_pid")" || fail "Ann's game did not finish loading"
find_host_window
to_lift "$DISPLAY" "$window"
await "$host_log" "Import screen opened with 1 blueprints" 1 || fail "Ann's lift did not open the import screen"
shot_settled ann_import || fail "Ann's import screen did not settle"
# Share: the third button under the preview.
xdotool mousemove --window "$window" 864 582; sleep 0.3; xdotool click 1
await "$host_log" "Uploading the blueprint .* as workshop item [1-9]" 1 || fail "Share started no upload"
file_id="$(sed -n "s/.*Uploading the blueprint .* as workshop item \([0-9]*\).*/\1/p" "$host_log" | tail -n 1)"
echo "shared as workshop item $file_id"
shot ann_uploading
await "$host_log" "The blueprint upload has ended" 1 || fail "the upload did not end"
python3 - "$store/items/$file_id" "$blueprint" "$file_id" "$ann" <<'PY' || fail "the workshop item is not as shared"
import json, os, struct, sys
item_folder, blueprint, file_id, owner = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
item = json.load(open(os.path.join(item_folder, "item.json")))
assert item["title"] == "Wheelbarrow #{ALERT}", item
assert item["description"] == "A yellow crate", item
assert item["tags"] == ["Blueprint"], item
assert item["owner"] == owner, item
uploaded = json.load(open(os.path.join(item_folder, "content", "description.json")))
assert uploaded["fileId"] == file_id, f"the uploaded description has no fileId: {uploaded}"
assert json.load(open(os.path.join(blueprint, "description.json")))["fileId"] == file_id
preview = [name for name in os.listdir(item_folder) if name.startswith("preview")]
assert preview, "no share image went up"
print(f"item {file_id}: {item['title']!r}, tags {item['tags']}, owner {item['owner']}, {preview[0]}")
PY

# ---- Bob, subscribed to it, sees it in his import screen ---------------------------------------
mkdir -p "$store/users/$bob/subscribed"
touch "$store/users/$bob/subscribed/$file_id"
start_second_display
sleep 1
touch "$work/client-started"
(cd "$(dirname "$game")" && exec env DISPLAY="$client_display" HOME="$work/client" XDG_DATA_HOME="$work/client/.local/share" \
  VORLIX_USER_ID=$bob VORLIX_USER_NAME=Bob "$game" -w -open "$work/bob-world.db") >"$work/client-output.txt" 2>&1 &
client_pid=$!
client_log="$work/client-output.txt"
client_log="$(wait_for_line "$work/client-started" "Load finished" "$client_pid")" || fail "Bob's game did not load"
await "$client_log" "Registered workshop item $file_id" 1 || fail "Bob's game did not register the subscribed item"
find_client_window
on "$client_display" mousemove --window "$client_window" 640 360
to_lift "$client_display" "$client_window"
await "$client_log" "Import screen opened with 1 blueprints" 1 || fail "Bob's import screen does not list the blueprint"
shot_settled --client bob_import || fail "Bob's import screen did not settle"
# The creator line in the description panel; the title keeps its tag unreplaced.
written="$(changed ann_import bob_import 914 160 1140 240)"
echo "Bob's description panel differs from Ann's in $written of its pixels (the creator line)"
expect_games_running
echo "PASS: Ann shared her blueprint with its fileId written before the upload, and Bob's import screen lists it"
