#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$root/scripts/build.sh"
cd "$root"
jobs="${VORLIX_JOBS:-$(nproc)}"
# Window and input tests need an X server; GL tests use SDL's offscreen driver on their own.
run_ctest() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --test-dir build --output-on-failure -j "$jobs" "$@"
  else
    ctest --test-dir build --output-on-failure -j "$jobs" "$@"
  fi
}
status=0
# Unit and session tests run once: one that fails only now and then is a fault to find, not to hide.
run_ctest -LE '^game$' || status=1
# The game runs drive real windows and timings, and on a busy machine one can miss a beat: one
# that fails runs up to twice more, and fails only after three failures. Those that passed only
# on a retry are named at the end.
failed_list="build/Testing/Temporary/LastTestsFailed.log"
if ! run_ctest -L '^game$'; then
  first_failures="$(sed 's/^[0-9]*://' "$failed_list" 2>/dev/null || true)"
  still_failing=""
  if ! run_ctest --rerun-failed --repeat until-pass:2; then
    status=1
    still_failing="$(sed 's/^[0-9]*://' "$failed_list" 2>/dev/null || true)"
  fi
  retried="$(comm -23 <(echo "$first_failures" | sort) <(echo "$still_failing" | sort) | sed '/^$/d')"
  echo
  if [ -n "$retried" ]; then
    echo "Game runs that passed only on a retry:"
    echo "$retried" | sed 's/^/  /'
  fi
  if [ -n "$still_failing" ]; then
    echo "Game runs that failed three times:"
    echo "$still_failing" | sed 's/^/  /'
  fi
else
  echo
  echo "Every game run passed on its first try."
fi
exit "$status"
