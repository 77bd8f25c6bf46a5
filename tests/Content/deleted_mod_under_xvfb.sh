#!/usr/bin/env bash
# A new game whose block mod was deleted from the user's Mods folder after it was ticked: under
# Xvfb, the main menu's New game, Creative, lists the fixture mod; Select all ticks it; the mod's
# folder is then deleted and Create is pressed. The game refuses: a message pop-up comes up, no
# save file is made and the menu stays (no game is loaded).
# Usage: deleted_mod_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set. VORLIX_SHOTS=<folder> keeps the screenshots.
set -euo pipefail
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup "$@"

fixture="$(dirname "$(realpath "$0")")/../fixtures/content/FixtureMod"
settle_user host
user="$work/host/.local/share/Osterik/Vandrel/User/DefaultUser"
mkdir -p "$user/Mods"
cp -r "$fixture" "$user/Mods/FixtureMod"

at() { python3 -c "import sys; l,t,w,h,fx,fy=map(float,sys.argv[1:]); print(int(l+w*fx), int(t+h*fy))" "$@"; }
pick_port
start_menu 4957
find_host_window
sleep 1
# New game is the first button of the main menu's panel; Creative the first of its modes.
# shellcheck disable=SC2046
click $(at 0 317 256 403 0.14 0.235)
new=(281 216 717 504)
game_panel=(281 292 717 428)
mods=(1011 216 256 504)
tile=(1018 264 1134 336)
# shellcheck disable=SC2046
click $(at "${new[@]}" 0.13 0.08)
listed() { above "$(field "$(colour mod-menu dc28c8 "${tile[@]}")" 1)" 3000; }
shot_until mod-menu listed || fail "the new game's mod list does not show the fixture mod"
# shellcheck disable=SC2046
click $(at "${mods[@]}" 0.25 0.93)
ticked() { above "$(field "$(colour mod-ticked e87503 "${tile[@]}")" 1)" 400; }
shot_until mod-ticked ticked || fail "Select all did not tick the fixture mod"

# The user deletes the mod while the menu is open. The pop-up's message goes to the log too.
rm -rf "$user/Mods/FixtureMod"
provokes "A piece of content used by this world no longer exists!"
type_new_world_name "Gone"
shot before-create
# shellcheck disable=SC2046
click $(at "${game_panel[@]}" 0.86 0.87)
# The message pop-up stands in the middle of the screen, over the menu.
popped() { above "$(changed before-create refused 440 250 840 470)" 0.1; }
shot_until refused popped || fail "no message came up for the deleted mod: $(changed before-create refused 440 250 840 470)"
kill -0 "$host_pid" 2>/dev/null || fail "the game ended"
[ -z "$(find "$work/host" -name 'Gone.db*' | head -n 1)" ] || fail "a save file was made: $(find "$work/host" -name 'Gone.db*')"
[ "$(grep -c "Load finished" "$host_log" || true)" = 1 ] || fail "a game was loaded although its mod is gone"
grep -q "Loading Game" "$host_log" && fail "the game state was requested"
echo "PASS: the new game with a deleted mod stays in the menu"
