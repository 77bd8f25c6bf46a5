#!/usr/bin/env bash
# By hand only, never in CI: each hostile form of bench_script_hog run as a mod in a hosted game.
# For every form named (all of them by default) the game program hosts, under Xvfb and in
# developer mode, a new world written by the tests program that needs two mods: the hostile one,
# its scripted parts (one per instance the form makes) in a row ahead of the spawn point, and an
# innocent one whose part beats every tick (8 MiB made and let go, one store entry written again)
# and says so every 40 beats. The game's own scripts run beside them. Per form it prints the
# host's resident size (once loaded, highest since it started, at the end), the save file's size
# after the host's closing save, the ticks a second over the run, the longest time the host's tick
# counter stood still over the run (its worst tick, to 5 ms; the load's own ticks are before the
# run), what the log grew by from the load to the end, the second of the run the hostile content
# was stopped at (0: before the load finished), and the innocent part's beats (as last said, a
# multiple of 40) and failed beats against the ticks the host ran.
#
# Developer mode writes every line a script prints (the innocent part's beats among them); with
# VORLIX_MEASURE_PLAIN=1 the game runs as players run it, where printed lines are not written to
# the log and the lines a content makes it write are rate-limited, and the beats are not seen.
#
#   scripts/measure-script-hog.sh <game program> <tests program> <bench_script_hog> [seconds=60] [form...]
#
# VORLIX_MEASURE_LOGS=<folder> keeps each form's log in the folder.
#
# The form "none" is the baseline: the same world with the hostile part doing nothing.
#
# The host's ticks are read from its tick counter (g_uCurrentTick) through /proc, which needs the
# same login and the program's symbols.
set -euo pipefail
usage="usage: measure-script-hog.sh <game> <tests program> <bench_script_hog> [seconds] [form...]"
game="$(realpath "${1:?$usage}")"
tests="$(realpath "${2:?$usage}")"
bench="$(realpath "${3:?$usage}")"
seconds="${4:-60}"
shift 4 || shift $#
forms=("$@")
[ ${#forms[@]} -gt 0 ] || forms=(slow spreadOverThirtyInstances inASharedClass wrappingAnothersMethod engineEffectsKept
  storageUnderNewKeys smallStrings lines tinyValuesUnderNewKeys overlappingAreaTriggers longMaking longEnd)
fixture="$(dirname "$(realpath "$0")")/../tests/fixtures/content/FixtureMod"
user=5301 hostile_id=4f2a0c11-0000-4000-8000-0000000000a1 innocent_id=4f2a0c11-0000-4000-8000-0000000000b1
beat_part=4f2a0c11-0000-4000-8000-0000000002b1
work=""
pids=()
finish() {
  local pid
  [ -n "$work" ] && [ -f "$work/pids" ] && while read -r pid; do pids+=("$pid"); done <"$work/pids"
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "$work" ] && { rm -rf "$work" 2>/dev/null || { sleep 2; rm -rf "$work"; }; }
  return 0
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
source "$(dirname "$(realpath "$0")")/game-probes.sh"

# The log once it holds the line: <pid> <line> <limit in seconds>; fails when the game ends or
# the limit passes. The highest resident size seen meanwhile is kept in $work/peak.
await_log() {
  local start=$SECONDS log now
  while [ $((SECONDS - start)) -lt "$3" ]; do
    now="$(rss "$1" || echo 0)"
    [ "$now" -gt "$(cat "$work/peak")" ] && echo "$now" >"$work/peak"
    log="$(held_log "$1" || true)"
    [ -n "$log" ] && grep -q -- "$2" "$log" && { echo "$log"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}

# A block mod of scripted parts: <folder> <local id> <name> <file of "<uuid> <script file> <class>"
# lines>. Its part list, with the mod's folder in place of its variable, is added to the part
# set file the save writer reads.
write_mod() {
  local folder="$1" id="$2" name="$3"
  mkdir -p "$folder/Objects/Database/ShapeSets"
  cp -r "$fixture/Objects/Mesh" "$fixture/Objects/Textures" "$folder/Objects/"
  cp "$fixture/Objects/Database/rotationsets.json" "$folder/Objects/Database/"
  printf '{"description": "%s", "fileId": 0, "localId": "%s", "name": "%s", "type": "Blocks and Parts", "version": 0}\n' \
    "$name" "$id" "$name" >"$folder/description.json"
  python3 - "$folder" "$fixture/Objects/Database/ShapeSets/fixture.json" "$work/partset.json" "$4" <<'PY'
import json, sys, os
folder, fixture, partset, listed = sys.argv[1:5]
model = json.load(open(fixture))["partList"][0]
parts = []
for line in open(listed):
    uuid, script, name = line.split()
    part = {k: model[k] for k in ("box", "color", "physicsMaterial", "renderable", "rotationSet")}
    part["uuid"] = uuid
    part["scripted"] = {"filename": "$MOD_DATA/Scripts/" + script, "classname": name}
    parts.append(part)
json.dump({"partList": parts}, open(os.path.join(folder, "Objects/Database/ShapeSets/parts.json"), "w"), indent=1)
known = json.load(open(partset))["partList"] if os.path.exists(partset) else []
text = json.dumps({"partList": parts}).replace("$MOD_DATA", folder)
json.dump({"partList": known + json.loads(text)["partList"]}, open(partset, "w"))
PY
}

printf '%-26s %8s %8s %8s %9s %8s %8s %8s %8s %7s %7s %6s\n' form rss_load rss_peak rss_end save_KiB ticks/s worst_ms \
  log_KiB stopped_s ticks beats failed
for form in "${forms[@]}"; do
  work="$(mktemp -d)"
  export VORLIX_P2P_FOLDER="$work/p2p" VORLIX_WORKSHOP_FOLDER="$work/store"
  mkdir -p "$work/store"
  home="$work/host"
  mods="$home/.local/share/Osterik/Vandrel/User/User_$user/Mods"
  mkdir -p "$home/.local/share/Osterik/Vandrel/User/DefaultUser" "$mods"
  echo '{"ShadowQuality": 0, "ShadowResolution": 0, "SSAO": 0, "FXAA": 0, "DOF": 0, "Bloom": 0, "Godrays": 0, "CameraShake": 0, "Language": "English"}' \
    >"$home/.local/share/Osterik/Vandrel/User/DefaultUser/settings.json"
  cp "$home/.local/share/Osterik/Vandrel/User/DefaultUser/settings.json" "$mods/.."
  # The hostile mod: one part kind per script file of the form, as many of it as the form has
  # instances.
  if [ "$form" = none ]; then
    # The baseline: the same mods, the hostile part quiet.
    mkdir -p "$mods/Hostile/Scripts"
    printf 'Quiet = class()\nfunction Quiet.server_onFixedUpdate(self, dt) end\n' >"$mods/Hostile/Scripts/quiet.lua"
    echo "quiet.lua Quiet 1" >"$work/files.txt"
  else
    "$bench" --write "$form" "$mods/Hostile" "Collision - Impact" >"$work/files.txt"
  fi
  placed="" n=0
  while read -r file class count; do
    n=$((n + 1))
    uuid="$(printf '4f2a0c11-0000-4000-8000-0000000001%02x' "$n")"
    echo "$uuid $file $class" >>"$work/hostile-parts.txt"
    placed+="$uuid:$count "
  done <"$work/files.txt"
  write_mod "$mods/Hostile" "$hostile_id" "Hostile" "$work/hostile-parts.txt"
  mkdir -p "$mods/Innocent/Scripts"
  cat >"$mods/Innocent/Scripts/beat.lua" <<'LUA'
Beat = class()
function Beat.server_onFixedUpdate(self, dt)
  self.beats = (self.beats or 0) + 1
  local ok = pcall(string.rep, 'y', 2^23)
  ok = pcall(vd.storage.save, 1, self.beats) and ok
  if not ok then self.failed = (self.failed or 0) + 1 end
  if self.beats % 40 == 0 then print("beat", self.beats, "failed", self.failed or 0) end
end
LUA
  echo "$beat_part beat.lua Beat" >"$work/innocent-parts.txt"
  write_mod "$mods/Innocent" "$innocent_id" "Innocent" "$work/innocent-parts.txt"
  if ! env HOME="$work/writer" VORLIX_SCRIPTED_SAVE_PATH="$work/world.db" VORLIX_SCRIPTED_MODS="$hostile_id $innocent_id" \
      VORLIX_SCRIPTED_PART_SET="$work/partset.json" VORLIX_SCRIPTED_PARTS="$placed$beat_part:1" \
      "$tests" --gtest_also_run_disabled_tests --gtest_filter=DISABLED_ScriptedModSave.Writes >"$work/writer.txt" 2>&1; then
    tail -n 30 "$work/writer.txt" >&2
    echo "$form: the save could not be written" >&2
    exit 1
  fi
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x720x24 -noreset >/dev/null 2>&1 &
  echo $! >>"$work/pids"
  exec 3>&-
  for _ in $(seq 1 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  flags=(-dev)
  [ "${VORLIX_MEASURE_PLAIN:-0}" = 1 ] && flags=()
  (cd "$(dirname "$game")" && exec env DISPLAY=":$(cat "$work/display")" HOME="$home" XDG_DATA_HOME="$home/.local/share" \
    VORLIX_USER_ID=$user VORLIX_USER_NAME=Host "$game" -w "${flags[@]}" -open "$work/world.db") >"$work/host-output.txt" 2>&1 &
  host_pid=$!
  echo "$host_pid" >>"$work/pids"
  echo 0 >"$work/peak"
  if ! log="$(await_log "$host_pid" "Load finished" 300)"; then
    tail -n 30 "$work/host-output.txt" >&2
    echo "$form: the host did not finish loading" >&2
    exit 1
  fi
  address="$(tick_address "$host_pid" "$game")"
  first_tick="$(ticks "$host_pid" "$address")" first_at="$(date +%s.%N)"
  log_start="$(stat -c %s "$log")"
  rss_load="$(rss "$host_pid")" rss_peak="$(cat "$work/peak")" stopped="-" start=$SECONDS
  grep -q "and is stopped" "$log" && stopped=0
  longest_tick "$host_pid" "$address" "$seconds" >"$work/worst" &
  worst_pid=$!
  while [ $((SECONDS - start)) -lt "$seconds" ] && kill -0 "$host_pid" 2>/dev/null; do
    sleep 1
    now="$(rss "$host_pid" || echo 0)"
    [ "$now" -gt "$rss_peak" ] && rss_peak="$now"
    [ "$stopped" = "-" ] && grep -q "and is stopped" "$log" && stopped=$((SECONDS - start))
  done
  kill -0 "$host_pid" 2>/dev/null || { tail -n 30 "$work/host-output.txt" >&2; echo "$form: the host ended during the run" >&2; }
  last_tick="$(ticks "$host_pid" "$address" 2>/dev/null || echo "$first_tick")" last_at="$(date +%s.%N)"
  rss_end="$(rss "$host_pid" || echo 0)"
  wait "$worst_pid" || true
  log_end="$(stat -c %s "$log")"
  beat_line="$(grep -o 'beat [0-9]* failed [0-9]*' "$log" | tail -n 1 || true)"
  # The host saves as it ends.
  kill "$host_pid" 2>/dev/null || true
  for _ in $(seq 1 120); do kill -0 "$host_pid" 2>/dev/null || break; sleep 0.5; done
  save_kib=$(( $(stat -c %s "$work/world.db") / 1024 ))
  printf '%-26s %8s %8s %8s %9s %8.1f %8s %8.1f %8s %7s %7s %6s\n' "$form" "$rss_load" "$rss_peak" "$rss_end" "$save_kib" \
    "$(echo "($last_tick - $first_tick) / ($last_at - $first_at)" | bc -l)" "$(cat "$work/worst")" \
    "$(echo "($log_end - $log_start) / 1024" | bc -l)" \
    "$stopped" "$((last_tick - first_tick))" "$(echo "$beat_line" | awk '{print $2}')" "$(echo "$beat_line" | awk '{print $4}')"
  grep -m 2 "and is stopped\|was stopped for" "$log" | cut -c1-300 >&2 || true
  # VORLIX_MEASURE_LOGS=<folder> keeps each form's log there.
  [ -n "${VORLIX_MEASURE_LOGS:-}" ] && cp "$log" "$VORLIX_MEASURE_LOGS/$form.log"
  finish
  pids=() work=""
done
