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
source "$(dirname "$(realpath "$0")")/../support/game_run.sh"
game_run_setup --offscreen "$@"
fixtures="$(dirname "$(realpath "$0")")/../fixtures/creations"

pick_port
settle_user host
mkdir -p "$work/answers"
start_host 4401 RANDOM offscreen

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
