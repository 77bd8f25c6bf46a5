#!/usr/bin/env bash
# Builds the reference physics library for bench_physics_step: the same release of the library we
# link, from Debian's own source package, but made thread-safe (its multithreaded world, solver and
# task scheduler on OpenMP), so that our parallel step can be timed against the library's.
#
#   scripts/build-reference-physics.sh [folder]      (default: build-reference/ in the source tree)
#
# The folder then holds src/ (the unpacked source package), build/ and install/ (static libraries
# and headers). Point the normal build at install/ to give the benchmark its reference column:
#
#   cmake -B build -DVORLIX_REFERENCE_PHYSICS=$PWD/build-reference/install
#
# Debian's list of source packages is fetched into the folder with apt-get's own options, so the
# machine's apt sources stay as they are. Neither the normal build nor CI runs this.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-reference}" && cd "${1:-$root/build-reference}" && pwd)
jobs=${VORLIX_JOBS:-4}
# The release Debian 12 ships as libbullet-dev.
version=$(dpkg-query -W -f='${Version}' libbullet-dev 2>/dev/null || true)
version=${version:-3.24+dfsg-2}

for tool in apt-get dpkg-source cmake ninja; do
  command -v "$tool" >/dev/null || { echo "build-reference-physics: $tool is missing" >&2; exit 1; }
done

apt="$out/apt"
mkdir -p "$apt/lists/partial" "$apt/download"
echo "deb-src http://deb.debian.org/debian bookworm main" >"$apt/sources.list"
aptOptions=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
            -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")

if [ ! -f "$out/src/.unpacked-$version" ]; then
  apt-get "${aptOptions[@]}" -qq update
  (cd "$apt/download" && apt-get "${aptOptions[@]}" -qq source --download-only "bullet=$version")
  rm -rf "$out/src"
  # Unpacks the upstream tarball and applies Debian's patches.
  dpkg-source -x "$apt/download/bullet_${version#*:}.dsc" "$out/src" >/dev/null
  touch "$out/src/.unpacked-$version"
fi

# Debian's own configuration (single precision, RelWithDebInfo), made thread-safe on OpenMP
# (the source's threading-building-blocks scheduler needs an interface oneTBB no longer has),
# static and position-independent (the benchmark links it into a module of its own), without
# demos, extras, tests or the experimental second library.
cmake -S "$out/src" -B "$out/build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX="$out/install" \
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
  -DUSE_DOUBLE_PRECISION=OFF \
  -DBULLET2_MULTITHREADING=ON \
  -DBULLET2_USE_OPEN_MP_MULTITHREADING=ON \
  -DBUILD_SHARED_LIBS=OFF \
  -DBUILD_EXTRAS=OFF \
  -DBUILD_BULLET3=OFF \
  -DBUILD_PYBULLET=OFF \
  -DBUILD_BULLET2_DEMOS=OFF \
  -DBUILD_OPENGL3_DEMOS=OFF \
  -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_UNIT_TESTS=OFF \
  -DINSTALL_LIBS=ON \
  -DINSTALL_CMAKE_FILES=OFF >"$out/configure.log" 2>&1 || { tail -20 "$out/configure.log" >&2; exit 1; }
cmake --build "$out/build" -j "$jobs" --target install >"$out/build.log" 2>&1 || { tail -20 "$out/build.log" >&2; exit 1; }
echo "reference physics library in $out/install (configure with -DVORLIX_REFERENCE_PHYSICS=$out/install)"
