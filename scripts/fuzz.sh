#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the address and undefined-behaviour
# sanitizers in build-fuzz/, then runs one target or all of them for a given time each.
#
#   scripts/fuzz.sh [--seconds N] [--jobs N] [--build-only] [target ...]
#
# Targets are the names of fuzz/<name>.cpp; none means all. Each runs on a copy of its corpus in
# build-fuzz/corpus/<name>/ (new inputs gather there, fuzz/corpus/<name>/ stays small), at most
# --jobs targets at a time. A crash input is left in build-fuzz/crashes/<name>/: fix the fault,
# then copy the input into fuzz/corpus/<name>/ so the normal build's replay test keeps it fixed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# The fuzz build's own packages; kept out of install-deps.sh so CI installs only what it builds.
FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

seconds=600
jobs=3
buildOnly=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --build-only) buildOnly=1; shift ;;
    -h|--help) sed -n '2,10p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

bash scripts/install-deps.sh "${FUZZ_PACKAGES[@]}"

build=build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORLIX_FUZZ=ON -DVORLIX_BUILD_TESTS=OFF -DVORLIX_BUILD_BENCH=OFF
fi
cmake --build "$build" --parallel "${VORLIX_JOBS:-3}" --target "${targets[@]/#/fuzz_}"
[ "$buildOnly" -eq 1 ] && exit 0

# Leaks are reported by the replay tests' normal runs; a fuzzer stops only on real faults. An
# input gets a minute: under sanitizers on a busy machine a slow one is not yet a hang.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

runOne() {
  local name="$1"
  local corpus="$build/corpus/$name" crashes="$build/crashes/$name" log="$build/logs/$name.log"
  mkdir -p "$corpus" "$crashes" "$(dirname "$log")"
  local seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  local dictionary=()
  [ -f "fuzz/$name.dict" ] && dictionary=("-dict=fuzz/$name.dict")
  if "$build/fuzz/fuzz_$name" "$corpus" "${seeds[@]}" "${dictionary[@]}" -max_total_time="$seconds" \
      -timeout=60 -rss_limit_mb=4096 -max_len=65536 -artifact_prefix="$crashes/" -print_final_stats=1 \
      >"$log" 2>&1; then
    echo "$name: clean for ${seconds} s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs)"
  else
    echo "$name: FAILED, see $log and $crashes/"
    return 1
  fi
}

status=0
running=0
for name in "${targets[@]}"; do
  runOne "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
