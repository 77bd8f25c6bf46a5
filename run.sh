#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game on the repository's own data folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$root/scripts/build.sh" --target Vandrel
cd "$root/build/GameFolder/Release"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ./Vandrel "$@"
fi
exec ./Vandrel "$@"
