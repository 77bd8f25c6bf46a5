#!/usr/bin/env bash
# The creation screens in the real game program. Under Xvfb the game hosts the tools' save; the
# host walks to its station, lifts the yellow crate onto its lift and uses the lift: the export
# screen opens. Escape right after typing in its name or description box closes it (and in the
# library's search box, later, the library), as without the keys held there. A name and a
# description are typed and Save writes Blueprints/<uuid>/ with
# description.json (members in key order, version 0), the host's blueprint.json and a 128 x 128
# icon.png; the import screen then opens on it and its preview shows the crate and turns on a
# drag. Delete on the export screen clears the lift; on the empty lift the import screen opens,
# the search "wh" keeps the blueprint and Build puts the crate back on the lift, which a joined
# game sees.
# Usage: creation_screens_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when
# Xvfb, xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

write_save VORLIX_TOOLS_SAVE_PATH 'DISABLED_ToolsSave.Writes'
# shellcheck disable=SC2086
pick_port ${VORLIX_CREATION_PORTS:-26400 26499}
settle_user host
settle_user client

xdotool mousemove 640 360
start_host 4501 "$work/world.db"
find_host_window
# A click at a point of the 1280 x 720 window.
press() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.3; xdotool click 1; sleep 0.5; }
# Replaces the text of the edit box under the point: <x> <y> <text> [<box x0 y0 x1 y1>]. The
# screen's line is logged before a slow game takes clicks on it, so a click can miss the box just
# opened; given the box, the text is typed again until the box shows a change, three times at most.
retype() {
  local round
  for round in 1 2 3; do
    [ "$#" -ge 7 ] && shot retype_before
    press "$1" "$2"
    xdotool key End; for _ in $(seq 1 40); do xdotool key BackSpace; done
    xdotool type --delay 60 "$3"; sleep 0.5
    [ "$#" -ge 7 ] || return 0
    shot_deadline=10 shot_until retype_typed changed_more retype_before retype_typed 0.002 "${@:4:4}" && return 0
    echo "the box at $1 $2 did not take '$3' (round $round)"
  done
  fail "the box at $1 $2 did not take '$3'"
}
name_box="256 120 762 150" description_box="778 197 1004 537"
# Waits for the host's log to hold the line at least that often: <line> <count>. The software
# renderer draws the preview canvas slowly, so keys take a while to act.
await() { wait_count "$1" "$2"; }

# ---- To the station and the crate onto the lift, as the tools' run does ------------------------
to_station
lift_crate
xdotool click 1
shot_until on_lift changed_more lift_aimed on_lift 0.01 || fail "the lift was not placed"

# ---- Using the lift with the crate on it opens the export screen ------------------------------
xdotool key e
await "Export screen opened on lift .* with [1-9][0-9]* bodies" 1 || fail "using the lift did not open the export screen"
sleep 1
shot export_open
# Escape right after typing in either box closes the screen, as it does without the keys held
# there; the lift opens it again.
exports=1
for target in "400 136 name_box" "890 300 description_box"; do
  read -r x y edit <<<"$target"
  box="$x $y"
  retype "$x" "$y" "x" ${!edit}
  closed="$(count "Export screen closed")"
  xdotool key Escape
  await "Export screen closed" $((closed + 1)) || fail "Escape in the export's box at $box did not close the screen"
  xdotool key e
  exports=$((exports + 1))
  await "Export screen opened on lift" $exports || fail "the export screen did not open again"
done
# shellcheck disable=SC2086
retype 400 136 "Wheelbarrow" $name_box
# shellcheck disable=SC2086
retype 890 300 "A yellow crate" $description_box
shot export_typed
press 336 576
await "Blueprint saved: " 1 || fail "the save did not complete"
folder="$(sed -n "s/.*Blueprint saved: '\(.*\)'.*/\1/p" "$host_log" | tail -n 1)"
echo "saved in $folder"
[ -d "$folder" ] || fail "the blueprint folder $folder is missing"
python3 - "$folder" <<'PY' || fail "the blueprint folder is not as saved"
import json, os, struct, sys
folder = sys.argv[1]
text = open(os.path.join(folder, "description.json")).read()
description = json.loads(text)
keys = [line.split('"')[1] for line in text.splitlines() if line.startswith('   "')]
assert keys == sorted(keys), f"members not in key order: {keys}"
assert description["version"] == 0 and description["type"] == "Blueprint", description
assert description["name"] == "Wheelbarrow" and description["description"] == "A yellow crate", description
assert description["localId"] == os.path.basename(folder), description
creation = json.load(open(os.path.join(folder, "blueprint.json")))
assert creation.get("bodies"), "blueprint.json holds no bodies"
png = open(os.path.join(folder, "icon.png"), "rb").read(24)
assert png[:8] == b"\x89PNG\r\n\x1a\n", "icon.png is not a PNG"
width, height = struct.unpack(">II", png[16:24])
assert (width, height) == (128, 128), f"icon.png is {width} x {height}"
print(f"description.json {sorted(description)}; blueprint.json {len(creation['bodies'])} bodies; icon.png 128 x 128")
PY

# ---- The import screen on the saved blueprint: its preview shows the crate and turns ----------
await "Import screen opened with 1 blueprints" 1 || fail "the import screen did not open on the save"
preview_box="437 132 904 545"
# shellcheck disable=SC2086
crate_shown() { above "$(field "$(hue import_open 60 $preview_box)" 1)" 200; }
shot_until import_open crate_shown || true
shot_settled import_open || true
# shellcheck disable=SC2086
crate="$(hue import_open 60 $preview_box)"
echo "the preview: $(field "$crate" 1) pixels of the crate's colour"
above "$(field "$crate" 1)" 200 || fail "the preview does not show the crate"
xdotool mousemove --window "$window" 600 338; sleep 0.3
xdotool mousedown 1; sleep 0.2
for _ in $(seq 1 20); do xdotool mousemove_relative -- 12 0; sleep 0.05; done
xdotool mouseup 1
# shellcheck disable=SC2086
shot_until import_dragged changed_more import_open import_dragged 0.01 $preview_box || true
# shellcheck disable=SC2086
turned="$(changed import_open import_dragged $preview_box)"
echo "the drag changed $turned of the preview"
above "$turned" 0.01 || fail "the preview did not turn on the drag"

# ---- Clear the lift from the export screen, then build the blueprint from the library ---------
# Escape closes the library.
xdotool key Escape
await "Import screen closed" 1 || fail "Escape did not close the library"
sleep 1
xdotool key e
await "Export screen opened on lift" $((exports + 1)) || fail "the export screen did not open again"
sleep 1
press 509 576
sleep 1
press 587 400
await "Clearing lift" 1 || fail "Delete did not clear the lift"
xdotool key e
await "Import screen opened with 1 blueprints" 2 || fail "the empty lift did not open the library"
start_second_display
join_game 4502
shot_settled --client client_cleared || fail "the joined game's view did not settle"
find_host_window
# Escape right after typing in the library's search closes it; the empty lift opens it again.
retype 260 100 "w"
xdotool key Escape
await "Import screen closed" 2 || fail "Escape in the library's search did not close it"
xdotool key e
await "Import screen opened with 1 blueprints" 3 || fail "the library did not open again"
retype 260 100 "wh"
# The library's preview keeps turning the blueprint's model: only its list, where the search's
# result shows, must hold still.
shot_settled searched 0.01 107 73 430 640 || fail "the library's list did not settle after the search"
press 517 582
await "Importing creation: .*blueprint.json" 1 || fail "Build sent nothing"
before="$(hue client_cleared 60)"
built_seen() { above "$(field "$(hue client_built 60)" 1)" "$(calc "$(field "$before" 1) + 100")"; }
shot_until --client client_built built_seen || true
xdotool key e
await "Export screen opened on lift .* with [1-9][0-9]* bodies" $((exports + 2)) || fail "the creation does not stand on the lift"
after="$(hue client_built 60)"
echo "the joined game: $(field "$before" 1) pixels of the crate's colour before the build, $(field "$after" 1) after"
above "$(field "$after" 1)" "$(calc "$(field "$before" 1) + 100")" || fail "the joined game does not see the built crate"
expect_games_running
echo "PASS: saved the lift's crate as a blueprint with its three files, previewed and turned it, cleared the lift and built it back, seen by the joined game"
