#!/usr/bin/env bash
# By hand only, never in CI: a game hosted on the store platform's stand-in, with an honest player
# joined, flooded by bench_peer_flood from another program; a second honest player joins while the
# flood runs. Prints the host's resident size and ticks a second every two seconds, and how long
# the second player's join took.
#
#   scripts/measure-peer-flood.sh <game program> <bench_peer_flood> pieces|tiny|bomb|presence|direct|none [seconds=60] [flood arguments...]
#
# direct: the game is hosted and joined over the direct transport (on a port of its own) and
# flooded with one-byte datagrams at that port, 100000 a second by default; bomb: 4 ids that never
# connect send 5000 messages a second that decode to 1 MiB each; presence: 10000 presence files
# (by default) are planted in the stand-in's folder.
#
# pieces: 500 ids at 100 MB/s by default (ids, MB/s); tiny: 100000 datagrams a second by default. The host's ticks are read
# from its tick counter (g_uCurrentTick) through /proc, which needs root or the same login and
# the program's symbols.
set -euo pipefail
game="$(realpath "${1:?usage: measure-peer-flood.sh <game> <bench_peer_flood> pieces|tiny|none [seconds] [...]}")"
bench="$(realpath "${2:?}")"
mode="${3:?}"
seconds="${4:-60}"
shift 4 || shift $#
work="$(mktemp -d)"
export VORLIX_P2P_FOLDER="$work/p2p"
host=5101 first=5102 second=5103
direct_port=$((26000 + $$ % 2000))
if [ "$mode" = direct ]; then
  hosting=(-raknet -port "$direct_port" -open RANDOM)
  joining=(-raknet -port "$direct_port" -connect 127.0.0.1)
else
  hosting=(-open RANDOM)
  joining=(-connect_steam_id "$host" -friend_steam_id "$host")
fi
# Displays and games are started inside command substitutions, whose variables the script does
# not see: their process ids go to a file, which the end reads.
pids=()
finish() {
  local pid
  [ -f "$work/pids" ] && while read -r pid; do pids+=("$pid"); done <"$work/pids"
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # The games take their files away as they end.
  rm -rf "$work" 2>/dev/null || { sleep 2; rm -rf "$work"; }
}
trap finish EXIT
source "$(dirname "$(realpath "$0")")/game-probes.sh"

display() {
  exec 3>"$work/display-$1"
  Xvfb -displayfd 3 -screen 0 1280x720x24 -noreset >/dev/null 2>&1 &
  echo $! >>"$work/pids"
  exec 3>&-
  for _ in $(seq 1 50); do [ -s "$work/display-$1" ] && break; sleep 0.1; done
  echo ":$(cat "$work/display-$1")"
}
# Seconds until the game's log holds the line, or "never" after the limit: <pid> <line> <limit>.
await() {
  local start=$SECONDS log
  while [ $((SECONDS - start)) -lt "$3" ]; do
    log="$(held_log "$1" || true)"
    [ -n "$log" ] && grep -q -- "$2" "$log" && { echo $((SECONDS - start)); return 0; }
    kill -0 "$1" 2>/dev/null || { echo "ended"; return 1; }
    sleep 0.5
  done
  echo never
  return 1
}
player() {  # <name> <user id> <display> [game arguments...]
  local name="$1" id="$2" shown="$3"
  shift 3
  mkdir -p "$work/$name/.local/share/Osterik/Vandrel/User/DefaultUser"
  echo '{"ShadowQuality": 0, "ShadowResolution": 0, "SSAO": 0, "FXAA": 0, "DOF": 0, "Bloom": 0, "Godrays": 0, "CameraShake": 0, "Language": "English"}' \
    >"$work/$name/.local/share/Osterik/Vandrel/User/DefaultUser/settings.json"
  (cd "$(dirname "$game")" && exec env DISPLAY="$shown" HOME="$work/$name" XDG_DATA_HOME="$work/$name/.local/share" \
    VORLIX_USER_ID="$id" VORLIX_USER_NAME="$name" "$game" -w "$@") >"$work/$name-output.txt" 2>&1 &
  echo $! >>"$work/pids"
  echo $!
}

host_pid="$(player host "$host" "$(display host)" "${hosting[@]}")"
echo "host loaded after $(await "$host_pid" "Load finished" 300) s"
[ "$mode" = direct ] || until grep -q connect "$VORLIX_P2P_FOLDER/$host.presence" 2>/dev/null; do sleep 0.5; done
first_pid="$(player first "$first" "$(display first)" "${joining[@]}")"
echo "first player loaded after $(await "$first_pid" "Load finished" 300) s"
sleep 5
flood_pid=""
case "$mode" in
pieces) "$bench" pieces "$host" "$host_pid" "${1:-500}" "$seconds" "${2:-100}" >"$work/flood.txt" 2>&1 & flood_pid=$! ;;
tiny) "$bench" tiny "$host" "$host_pid" "${1:-100000}" "$seconds" "${2:-1}" >"$work/flood.txt" 2>&1 & flood_pid=$! ;;
direct) "$bench" direct "$direct_port" "$host_pid" "${1:-100000}" "$seconds" >"$work/flood.txt" 2>&1 & flood_pid=$! ;;
bomb) "$bench" bomb "$host" "$host_pid" "${1:-4}" "${2:-5000}" "$seconds" >"$work/flood.txt" 2>&1 & flood_pid=$! ;;
presence)
  for i in $(seq 1 "${1:-10000}"); do printf 'name\tP%d\nstatus\tidle\n' "$i" >"$VORLIX_P2P_FOLDER/$((400000 + i)).presence"; done ;;
none) ;;
*) echo "unknown mode $mode" >&2; exit 2 ;;
esac
[ -n "$flood_pid" ] && pids+=("$flood_pid")
second_display="$(display second)"
printf '%8s %12s %10s   %s\n' second "host RSS MB" "ticks/s" event
address="$(tick_address "$host_pid" "$game")"
last="$(ticks "$host_pid" "$address")" last_at="$(date +%s.%N)"
start=$SECONDS second_pid="" joined=""
while [ $((SECONDS - start)) -lt "$seconds" ]; do
  sleep 2
  now="$(ticks "$host_pid" "$address")" now_at="$(date +%s.%N)"
  event=""
  if [ -z "$second_pid" ] && [ $((SECONDS - start)) -ge 10 ]; then
    second_pid="$(player second "$second" "$second_display" "${joining[@]}")"
    joined_from=$SECONDS
    event="second player starts"
  fi
  if [ -n "$second_pid" ] && [ -z "$joined" ]; then
    log="$(held_log "$second_pid" || true)"
    if [ -n "$log" ] && grep -q "Load finished" "$log"; then joined=$((SECONDS - joined_from)); event="second player loaded after $joined s"; fi
    kill -0 "$second_pid" 2>/dev/null || { joined="ended"; event="second player's game ended"; }
  fi
  printf '%8d %12s %10.1f   %s\n' $((SECONDS - start)) "$(rss "$host_pid")" "$(echo "($now - $last) / ($now_at - $last_at)" | bc -l)" "$event"
  last="$now" last_at="$now_at"
done
echo "second player's join: ${joined:-not within the run}"
kill -0 "$first_pid" 2>/dev/null && echo "first player's game still runs" || echo "first player's game ended"
first_log="$(held_log "$first_pid" || true)"
[ -n "$first_log" ] && echo "first player's lines of a lost connection: $(grep -c -i "lost\|CONNECTION_FAILED\|dropped" "$first_log" || true)"
host_log="$(held_log "$host_pid" || true)"
if [ -n "$host_log" ]; then
  echo "host log lines from the peer link: $(grep -c "Peer link" "$host_log" || true)"
  grep -m 3 "Peer link" "$host_log" | cut -c1-240 || true
fi
if [ -n "$flood_pid" ]; then tail -n 2 "$work/flood.txt"; fi
