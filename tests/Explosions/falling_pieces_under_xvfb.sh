#!/usr/bin/env bash
# Pieces that split off and fall, in the real game program and in a game that joined it. Under Xvfb
# the game hosts a save (written by the tests program) with a magenta foam beam floating across the
# walk at eye height 6 m ahead, held by nothing. A second game joins on a display of its own and
# stays at the spawn point; xdotool drives the host, which turns a little to the left and swings
# the sledgehammer: the cell it hits is cut out and both pieces of the beam fall to the ground.
# The joined game must keep drawing them while they fall and once they lie on the ground.
# Usage: falling_pieces_under_xvfb.sh <game program> <tests program>. Exit 77 (skipped) when Xvfb,
# xdotool or xwd is missing, unless CI is set: there a missing tool fails the run.
# VORLIX_SHOTS=<folder> keeps the screenshots as PNG pictures.
set -euo pipefail

skip() {
  if [ -n "${CI:-}" ]; then echo "FAIL: $*"; exit 1; fi
  echo "SKIP: $*"; exit 77
}
game="${1:?usage: falling_pieces_under_xvfb.sh <game program> <tests program>}"
tests="${2:?usage: falling_pieces_under_xvfb.sh <game program> <tests program>}"
[ -x "$game" ] || skip "the game program $game is not built"
[ -x "$tests" ] || skip "the tests program $tests is not built"
game="$(realpath "$game")"
tests="$(realpath "$tests")"
for tool in xvfb-run Xvfb xdotool xwd python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
if [ -z "${VORLIX_UNDER_XVFB:-}" ]; then
  export VORLIX_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" bash "$0" "$game" "$tests"
fi
here="$(dirname "$(realpath "$0")")"
measure="$here/../Player/screen_measure.py"

work="$(mktemp -d)"
logs="$(dirname "$game")/../Logs"
mkdir -p "$logs"
host_pid="" client_pid="" client_x=""
finish() {
  for pid in $host_pid $client_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  if [ -n "$client_x" ]; then kill "$client_x" 2>/dev/null || true; wait "$client_x" 2>/dev/null || true; fi
  if [ -n "${VORLIX_SHOTS:-}" ] && ls "$work"/*.xwd >/dev/null 2>&1; then
    mkdir -p "$VORLIX_SHOTS"
    for shot in "$work"/*.xwd; do python3 "$measure" png "$shot" "$VORLIX_SHOTS/$(basename "$shot" .xwd).png" >/dev/null || true; done
  fi
  if [ "${keep:-0}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap finish EXIT
host_log="$work/host-output.txt"
client_log=""
fail() {
  echo "FAIL: $*"
  tail -n 30 "$host_log" || true
  if [ -n "$client_log" ]; then echo "---- joined game"; tail -n 15 "$client_log" || true; fi
  keep=1; exit 1
}

# ---- The save, the two players and their settings --------------------------------------------
VORLIX_DEMOLITION_SAVE_PATH="$work/world.db" "$tests" --gtest_also_run_disabled_tests \
  --gtest_filter='DISABLED_DemolitionSave.WritesAFloatingBeam' >"$work/writer.txt" 2>&1 ||
  { cat "$work/writer.txt"; fail "the save could not be written"; }
# The first free port of this run's range, so that runs beside it keep theirs.
port="$(python3 - <<'EOF_PORT'
import socket
for port in range(26600, 26700):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        s.bind(("127.0.0.1", port))
    except OSError:
        continue
    finally:
        s.close()
    print(port)
    break
EOF_PORT
)"
[ -n "$port" ] || fail "no free port in 26600-26699"
settle_user() {
  local folder="$work/$1/.local/share/Osterik/Vandrel/User/DefaultUser"
  mkdir -p "$folder"
  cat >"$folder/settings.json" <<'JSON'
{"ShadowQuality": 0, "ShadowResolution": 0, "SSAO": 0, "FXAA": 0, "DOF": 0, "Bloom": 0, "Godrays": 0,
 "CameraShake": 0, "Language": "English"}
JSON
}
settle_user host
settle_user client

newest_log() { find "$logs" -maxdepth 1 -name 'game-*.log' -newer "$1" | sort | tail -n 1; }
wait_for_line() {  # marker, line
  local log=""
  for _ in $(seq 1 240); do
    log="$(newest_log "$1")"
    [ -n "$log" ] && grep -q "$2" "$log" && { echo "$log"; return 0; }
    sleep 0.5
  done
  return 1
}

xdotool mousemove 640 360
touch "$work/host-started"
(cd "$(dirname "$game")" && HOME="$work/host" XDG_DATA_HOME="$work/host/.local/share" VORLIX_USER_ID=4301 \
  exec "$game" -w -raknet -port "$port" -open "$work/world.db") >"$host_log" 2>&1 &
host_pid=$!
host_log="$(wait_for_line "$work/host-started" "Load finished")" || fail "the host did not finish loading"
window="$(timeout 30 xdotool search --sync --onlyvisible --pid "$host_pid" | head -n 1 || true)"
[ -n "$window" ] || fail "no host window"
xdotool windowfocus --sync "$window"
sleep 2

shot() { xwd -silent -id "$window" >"$work/$1.xwd"; }
client_shot() { DISPLAY="$client_display" xwd -silent -root >"$work/$1.xwd"; }
above() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) > float(sys.argv[2]) else 1)' "$1" "$2"; }
field() { echo "$1" | cut -d' ' -f"$2"; }
calc() { python3 -c "print($1)"; }
# "<pixels> <centre x> <centre y>" of the strongly coloured pixels of a hue.
hue() { python3 "$measure" hue "$work/$1.xwd" "${@:2}"; }

# Boxes of the picture: the middle row band left of the host's figure, where the beam lies for
# the joined game; the middle, where the host's swing lands.
band=(300 330 580 390)
centre=(600 320 680 400)
# The fraction of magenta pixels in a box.
magenta_part() { python3 -c '
import importlib.util, sys
spec = importlib.util.spec_from_file_location("m", sys.argv[1]); m = importlib.util.module_from_spec(spec); spec.loader.exec_module(m)
shot = m.Shot(sys.argv[2]); total = hit = 0
for _, _, rs, gs, bs in shot.rows(tuple(int(v) for v in sys.argv[3:7])):
    for r, g, b in zip(rs, gs, bs):
        total += 1; hit += m.is_magenta(r, g, b)
print(f"{hit / total:.3f}")' "$measure" "$work/$1.xwd" "${@:2}"; }
# The separate stretches of magenta columns in a box.
pieces() { python3 -c '
import importlib.util, sys
spec = importlib.util.spec_from_file_location("m", sys.argv[1]); m = importlib.util.module_from_spec(spec); spec.loader.exec_module(m)
shot = m.Shot(sys.argv[2]); x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7]); cols = set()
for _, _, rs, gs, bs in shot.rows((x0, y0, x1, y1)):
    for i, (r, g, b) in enumerate(zip(rs, gs, bs)):
        if m.is_magenta(r, g, b): cols.add(x0 + 2 * i)
cols = sorted(cols)
runs = [[cols[0], cols[0]]] if cols else []
for c in cols[1:]:
    if c - runs[-1][1] > 6: runs.append([c, c])
    else: runs[-1][1] = c
print(len(runs), " ".join(f"{a}-{b}" for a, b in runs))' "$measure" "$work/$1.xwd" "${@:2}"; }

# ---- Up to the beam ------------------------------------------------------------------------------
shot start
beam_start="$(python3 "$measure" magenta "$work/start.xwd")"
above "$(field "$beam_start" 1)" 1000 || fail "the beam is not in sight: $beam_start"
xdotool keydown w; sleep 2.5; xdotool keyup w
sleep 1

# ---- A second game joins, on a display of its own, and stays at the spawn point ------------------
exec 3>"$work/client-display"
Xvfb -displayfd 3 -screen 0 1280x720x24 -noreset >"$work/client-xvfb.txt" 2>&1 &
client_x=$!
exec 3>&-
for _ in $(seq 1 50); do [ -s "$work/client-display" ] && break; sleep 0.1; done
[ -s "$work/client-display" ] || fail "the second display did not start"
client_display=":$(cat "$work/client-display")"
DISPLAY="$client_display" xdotool mousemove 640 360
sleep 1  # a log file name has the second in it: the client's must not be the host's
touch "$work/client-started"
(cd "$(dirname "$game")" && DISPLAY="$client_display" HOME="$work/client" XDG_DATA_HOME="$work/client/.local/share" \
  VORLIX_USER_ID=4302 exec "$game" -w -raknet -connect 127.0.0.1 -port "$port") >"$work/client-output.txt" 2>&1 &
client_pid=$!
client_log="$(wait_for_line "$work/client-started" "Load finished")" || fail "the joining game did not finish loading"
[ "$client_log" != "$host_log" ] || fail "the joining game's log is the host's"
client_window="$(DISPLAY="$client_display" timeout 30 xdotool search --sync --onlyvisible --pid "$client_pid" | head -n 1 || true)"
[ -n "$client_window" ] || fail "no window of the joined game"
DISPLAY="$client_display" xdotool windowfocus --sync "$client_window"
sleep 2

# ---- The sledgehammer cuts the beam; its pieces fall --------------------------------------------
client_shot client_uncut
uncut="$(python3 "$measure" magenta "$work/client_uncut.xwd")"
[ "$(field "$(pieces client_uncut "${band[@]}")" 1)" = 1 ] || fail "the joined game does not see the whole beam"
xdotool key 2; sleep 0.5
xdotool mousemove_relative -- -778 0; sleep 1
shot aimed
above "$(magenta_part aimed "${centre[@]}")" 0.9 || fail "the host does not aim at the beam"
xdotool mousedown 1; sleep 0.1; xdotool mouseup 1
# "<pixels> <centre x> <centre y> <top> <bottom>" of the magenta the joined game shows.
sleep 1.2; client_shot client_falling
sleep 3; client_shot client_fallen
falling="$(python3 "$measure" magenta "$work/client_falling.xwd")"
fallen="$(python3 "$measure" magenta "$work/client_fallen.xwd")"
shot fallen
echo "the joined game's beam: $uncut whole, $falling a second after the cut, $fallen once fallen"
grep -q "Hit request from user .* refused" "$host_log" && fail "the host refused the hit"
# Lying on the ground 6 m ahead, the pieces show below the horizon, lower than the beam hung.
above "$(field "$fallen" 5)" "$(( $(field "$uncut" 5) + 40 ))" || fail "the beam did not fall for the joined game: $uncut, then $fallen"
# Nothing of the beam may vanish on the way: the pieces are seen while they fall and on the ground.
above "$(field "$falling" 1)" "$(calc "$(field "$uncut" 1) * 0.5")" || fail "the joined game lost the falling pieces: $uncut, then $falling"
above "$(field "$fallen" 1)" "$(calc "$(field "$uncut" 1) * 0.5")" || fail "the joined game lost the fallen pieces: $uncut, then $fallen"
kill -0 "$host_pid" 2>/dev/null || fail "the host ended while it was driven"
kill -0 "$client_pid" 2>/dev/null || fail "the joined game ended while it was driven"
echo "PASS: the cut beam fell in pieces, and the joined game drew them falling and on the ground"
