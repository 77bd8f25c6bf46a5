#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, and any further packages
# named as arguments (scripts/fuzz.sh names its own this way, so CI installs only the list below).
# Only what is missing is installed, so a machine that has everything does not touch apt at all.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libepoxy-dev libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0 mesa-utils
  libtbb-dev
  libbullet-dev libbullet-extras-dev
  libsqlite3-dev libjsoncpp-dev libtinyxml2-dev libtinyobjloader-dev liblz4-dev
  libluajit-5.1-dev libassimp-dev libfreeimage-dev libmygui-dev libimgui-dev
  libenet-dev libsquish-dev libglm-dev
  libboost-dev libboost-filesystem-dev libboost-locale-dev libboost-thread-dev
  libopenal-dev libsndfile1-dev
  xvfb xauth fonts-dejavu-core
  xdotool x11-apps imagemagick
  assimp-utils
)

PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
