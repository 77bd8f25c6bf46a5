#!/usr/bin/env bash
# Builds the session, physics and scripting tests with the thread sanitizer in build-tsan/ and runs
# them; any data race it reports fails the run. Too slow for ./test.sh and CI: run it by hand after
# a change to what the session's chores, the world steps or the scripts share.
#
#   scripts/tsan.sh [--build-only] [--jobs N]
#
# Each program's output goes to build-tsan/logs/<program>.log; a race report names the two
# accesses, their threads and where each thread was made.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

jobs=4
buildOnly=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) buildOnly=1; shift ;;
    --jobs) jobs="$2"; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh

build=build-tsan
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIX_TSAN=ON -DVORLIX_BUILD_BENCH=OFF
fi
cmake --build "$build" --parallel "$jobs" --target tests_app tests_objects tests_scripting
[ "$buildOnly" -eq 1 ] && exit 0

# The test suites of a set of source files, as a GoogleTest filter.
suitesOf() {
  grep -ho '^\(TEST\|TEST_F\|TEST_P\|TYPED_TEST\)( *[A-Za-z0-9_]*' "$@" | sed 's/.*( *//' | sort -u |
    sed 's/$/.*/' | paste -sd: -
}

# TSan's own exit code for a run that reported anything; a failed test exits 1.
export TSAN_OPTIONS="halt_on_error=0:exitcode=66:second_deadlock_stack=1:history_size=4:suppressions=$root/scripts/tsan.supp"

mkdir -p "$build/logs"
status=0
runOne() {
  local program="$1" filter="$2" log="$build/logs/$1.log"
  # The tests find their fixtures and the game folder from the build's test folder, as under ctest.
  if (cd "$build/tests" && "./$program" --gtest_filter="$filter" >"../logs/$program.log" 2>&1); then
    echo "$program: clean ($(grep -c '^\[       OK \]' "$log") tests)"
  else
    echo "$program: FAILED ($(grep -c '^WARNING: ThreadSanitizer' "$log") reports, $(grep -c '^\[  FAILED  \]' "$log") failures), see $log"
    status=1
  fi
}
# The C stack test sizes its threads' stacks for frames without the sanitizer's own.
runOne tests_scripting '-ScriptCStack.RecursionThroughCStopsOnSmallThreadStacks'
runOne tests_objects "$(suitesOf tests/Physics/*.cpp)"
runOne tests_app "$(suitesOf tests/Game/GameInstanceTest.cpp tests/Game/Session*Test.cpp tests/Game/Hosted*Test.cpp \
  tests/Game/ScriptedPart*Test.cpp)"
exit $status
