#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$root/scripts/build.sh"
cd "$root"
jobs="${VORLIX_JOBS:-$(nproc)}"
# Window and input tests need an X server; GL tests use SDL's offscreen driver on their own.
# A test that fails runs up to twice more: the game runs drive real windows and timings, and on a busy
# machine one can miss a beat; a test that fails three times fails the run.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --test-dir build --output-on-failure -j "$jobs" --repeat until-pass:3
fi
exec ctest --test-dir build --output-on-failure -j "$jobs" --repeat until-pass:3
