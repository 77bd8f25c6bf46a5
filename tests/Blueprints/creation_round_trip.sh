#!/usr/bin/env bash
# A creation to and from text over two processes. The game program hosts a bare world (drawing
# off screen); a joined player in another process (the tests program) places its lift, puts a
# creation text on it (155), asks for the lift's creation back (156), places a new lift, which lets
# the first creation go, puts the text it got on that one and asks for it again. Both answers must
# be the golden export (tests/fixtures/creations/round_trip_export.json) once the objects' own ids
# are numbered in the order they appear, and the joined player's world must hold the creation's
# body, its three child shapes and its two parts on the lift both times.
# Usage: creation_round_trip.sh <game program> <tests program>.
set -euo pipefail

game="${1:?usage: creation_round_trip.sh <game program> <tests program>}"
tests="${2:?usage: creation_round_trip.sh <game program> <tests program>}"
game="$(realpath "$game")"
tests="$(realpath "$tests")"
here="$(dirname "$(realpath "$0")")"
fixtures="$here/../fixtures/creations"
work="$(mktemp -d)"
host_pid=""
finish() {
  if [ -n "$host_pid" ]; then kill "$host_pid" 2>/dev/null || true; wait "$host_pid" 2>/dev/null || true; fi
  if [ "${keep:-0}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap finish EXIT
host_log="$work/host-output.txt"
fail() { echo "FAIL: $*"; tail -n 30 "$host_log" || true; keep=1; exit 1; }

port="$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
mkdir -p "$work/host/.local/share/Osterik/Vandrel/User/DefaultUser" "$work/answers"
cat >"$work/host/.local/share/Osterik/Vandrel/User/DefaultUser/settings.json" <<'JSON'
{"ShadowQuality": 0, "ShadowResolution": 0, "SSAO": 0, "FXAA": 0, "DOF": 0, "Bloom": 0, "Godrays": 0,
 "CameraShake": 0, "Language": "English"}
JSON
logs="$(dirname "$game")/../Logs"
mkdir -p "$logs"
touch "$work/host-started"
(cd "$(dirname "$game")" && SDL_VIDEODRIVER=offscreen HOME="$work/host" XDG_DATA_HOME="$work/host/.local/share" \
  VORLIX_USER_ID=4401 exec "$game" -w -raknet -port "$port" -open RANDOM) >"$work/host-output.txt" 2>&1 &
host_pid=$!
# The game's log is the newest one written after the marker.
host_log=""
for _ in $(seq 1 240); do
  host_log="$(find "$logs" -maxdepth 1 -name 'game-*.log' -newer "$work/host-started" | sort | tail -n 1)"
  [ -n "$host_log" ] && grep -q "Load finished" "$host_log" && break
  sleep 0.5
done
[ -n "$host_log" ] && grep -q "Load finished" "$host_log" || fail "the host did not finish loading"

VORLIX_ROUND_TRIP_PORT="$port" VORLIX_ROUND_TRIP_FOLDER="$work/answers" \
  VORLIX_ROUND_TRIP_BLUEPRINT="$fixtures/round_trip.blueprint" \
  timeout 240 "$tests" --gtest_also_run_disabled_tests --gtest_filter='DISABLED_CreationRoundTrip.Client' \
  >"$work/client-output.txt" 2>&1 || { tail -n 40 "$work/client-output.txt"; fail "the joined player did not finish: $(cat "$work/answers/result.txt" 2>/dev/null)"; }
echo "joined player: $(cat "$work/answers/result.txt")"
kill -0 "$host_pid" 2>/dev/null || fail "the host ended during the round trip"
if grep -q "Import request .* refused\|Export request .* refused" "$host_log"; then fail "the host refused a request"; fi

python3 - "$fixtures/round_trip_export.json" "$work/answers" <<'PY' || fail "an export differs from the golden one"
import json, sys

def numbered(text):
    """The creation with the objects' own ids numbered 1, 2, ... in the order they first appear."""
    ids = {}
    def walk(value, key=None):
        if isinstance(value, dict):
            return {k: walk(v, k) for k, v in value.items()}
        if isinstance(value, list):
            return [walk(v, key) for v in value]
        if key == "id" and isinstance(value, int):
            return ids.setdefault(value, len(ids) + 1)
        return value
    return json.dumps(walk(json.loads(text)), sort_keys=True)

golden = numbered(open(sys.argv[1]).read())
ok = True
for n in (1, 2):
    text = open(f"{sys.argv[2]}/export-{n}.json").read()
    objects = open(f"{sys.argv[2]}/objects-{n}.txt").read().strip()
    same = numbered(text) == golden
    print(f"export {n}: {len(text)} bytes, {'matches' if same else 'DIFFERS from'} the golden export; on the lift: {objects}")
    if not same:
        print(text)
        ok = False
    if objects != "1 3 2":
        print(f"the lift holds {objects}, not 1 body, 3 child shapes and 2 parts")
        ok = False
sys.exit(0 if ok else 1)
PY
echo "PASS: the joined player's creation went to text and back onto its lift, twice, as the golden export"
