#!/usr/bin/env bash
# Builds every test program with the thread sanitizer in build-tsan/ and runs each whole; any data
# race it reports, and any failed test, fails the run. Too slow for ./test.sh and CI: run it by hand
# after a change to what threads share (the session's and the worlds' chores, jobs, loops, scripts,
# the network and terrain threads).
#
#   scripts/tsan.sh [--build-only] [--jobs N] [program ...]
#
# The programs (all tests_* by default) run in N shards each, N at a time. Every shard's output
# goes to build-tsan/logs/<program>-<shard>.log; a race report names the two accesses, their
# threads and where each thread was made. First, races planted on purpose in a short job, a chore,
# a parallel loop and a job's capture destructor must each be reported: a suppression that hid
# them would hide ours too.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

jobs=4
buildOnly=0
programs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) buildOnly=1; shift ;;
    --jobs) jobs="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    -*) echo "unknown argument: $1" >&2; exit 2 ;;
    *) programs+=("$1"); shift ;;
  esac
done
allPrograms=(tests_foundation tests_objects tests_app tests_render tests_editor tests_scripting tests_legacyscript)
[ ${#programs[@]} -gt 0 ] || programs=("${allPrograms[@]}")

bash scripts/install-deps.sh

build=build-tsan
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIX_TSAN=ON -DVORLIX_BUILD_BENCH=OFF
fi
targets=("${programs[@]}")
[[ " ${targets[*]} " == *" tests_foundation "* ]] || targets+=(tests_foundation)
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
[ "$buildOnly" -eq 1 ] && exit 0

# TSan's own exit code for a run that reported anything; a failed test exits 1.
export TSAN_OPTIONS="halt_on_error=0:exitcode=66:second_deadlock_stack=1:history_size=4:suppressions=$root/scripts/tsan.supp"
# As under ctest: whatever changes a resting body must tell its world.
export VORLIX_CHECK_RESTING=1

# The software GL driver goes with every program from its start, so that it stays loaded when the
# last context lets it go: scripts/tsan.supp leaves it out by library, which the sanitizer holds
# only for a library that is never unloaded.
driver=""
for candidate in ${LIBGL_DRIVERS_PATH:+"$LIBGL_DRIVERS_PATH/swrast_dri.so"} /usr/lib/*/dri/swrast_dri.so; do
  if [ -f "$candidate" ]; then driver="$candidate"; break; fi
done
[ -z "$driver" ] || export LD_PRELOAD="$driver${LD_PRELOAD:+:$LD_PRELOAD}"

logs="$build/logs"
rm -rf "$logs"
mkdir -p "$logs"
status=0

reports() { grep -c '^WARNING: ThreadSanitizer' "$1" || true; }

# The planted races, each in a process of its own. A race needs two threads at once: on a busy
# machine the pool may run both halves on one, so each has three tries.
for planted in InShortJobs InChores InAParallelLoop InAJobsCaptureDestructor; do
  log="$logs/planted-$planted.log"
  for try in 1 2 3; do
    code=0
    (cd "$build/tests" && ./tests_foundation --gtest_also_run_disabled_tests \
      --gtest_filter="TasksPlantedRace.DISABLED_$planted" >"../logs/planted-$planted.log" 2>&1) || code=$?
    [ "$code" -eq 66 ] && break
  done
  if [ "$code" -eq 66 ] && [ "$(reports "$log")" -gt 0 ]; then
    echo "planted race $planted: reported"
  else
    echo "planted race $planted: NOT reported (exit $code), see $log"
    status=1
  fi
done

# Tests that cannot hold under the sanitizer, with why.
# - The C stack test sizes its threads' stacks for frames without the sanitizer's own.
# - The crash reporter's test expects the default handler back on SIGSEGV; the sanitizer keeps
#   its own there.
# - The script state's count of small objects is held to the C library's chunks through
#   mallinfo2(), which reads 0 under the sanitizer's own allocator (the test skips itself there).
# Tests that skip their checks of the C heap under a sanitizer themselves, and why:
# - DroppedObjects.GiveTheirMemoryBackToTheSystem: freed memory stays in the sanitizer's quarantine.
# - HostileContentOnAThread.* (not built): the game's heap policy is the C library's.
# - HostileContent.* and ScriptMemoryInManager.*: their resident-size checks (not built), for the
#   same reason; the script state's own counts are still checked.
# - PhysicsHeap.*: the physics library's blocks stay on the general heap the sanitizer watches,
#   which the test expects there.
excluded='ScriptCStack.RecursionThroughCStopsOnSmallThreadStacks:CrashReporterTest.OnlyOneReporterAtATimeAndHandlersAreRestored'
excluded+=':ScriptMemoryCount.AStateOfSmallObjectsCountsWhatTheHeapHolds'

# One shard: <program> <index>, every jobs-th test suite of the program. The shards are made with
# filters, not GoogleTest's sharding variables: tests that start a copy of their program in a child
# process (the joins and replication over two and three processes) would hand those on, and the
# child would run a shard of its own filter. The tests find their fixtures and the game folder
# from the build's test folder, as under ctest.
runShard() {
  local program="$1" index="$2" log="$logs/$1-$2.log" code=0 suites
  suites="$(cd "$build/tests" && "./$program" --gtest_list_tests |
    awk -v n="$jobs" -v i="$index" '!/^ / && $1 ~ /\.$/ && n_++ % n == i {printf "%s%s*", sep, $1; sep=":"}')"
  if [ -z "$suites" ]; then
    echo "$program shard $index: no tests"
    return 0
  fi
  (cd "$build/tests" && "./$program" --gtest_filter="$suites-$excluded" >"../logs/$program-$index.log" 2>&1) || code=$?
  echo "$code" >"$logs/$program-$index.rc"
  local ok failed
  ok="$(grep -c '^\[       OK \]' "$log" || true)"
  failed="$(sed -n 's/^\[  FAILED  \] \([A-Za-z][^ ]*\).*/\1/p' "$log" | sort -u | grep -c . || true)"
  if [ "$code" -eq 0 ]; then
    echo "$program shard $index: clean ($ok tests)"
  else
    echo "$program shard $index: FAILED (exit $code, $(reports "$log") reports, $failed failed tests), see $log"
    return 1
  fi
}
export -f runShard reports
export build logs jobs excluded

for program in "${programs[@]}"; do
  for ((index = 0; index < jobs; ++index)); do echo "$program $index"; done
done | xargs -P "$jobs" -L 1 bash -c 'runShard "$@"' _ || status=1

if [ "$status" -eq 0 ]; then
  echo "tsan: every program clean"
  exit 0
fi

# What failed: the planted races not reported, each failed shard with its failed tests (or, for a
# shard that stopped without naming one, its exit and last lines), then the reports' first lines.
echo "tsan: FAILED"
for log in "$logs"/planted-*.log; do
  [ -f "$log" ] && [ "$(reports "$log")" -eq 0 ] && echo "  planted race not reported: $(basename "$log" .log)"
done
for rc in "$logs"/tests_*.rc; do
  [ -f "$rc" ] || continue
  code="$(cat "$rc")"
  [ "$code" = 0 ] && continue
  log="${rc%.rc}.log"
  echo "  $(basename "$log" .log): exit $code, $(reports "$log") race reports, see $log"
  tests="$(sed -n 's/^\[  FAILED  \] \([A-Za-z][^ ]*\).*/\1/p' "$log" | sort -u)"
  if [ -n "$tests" ]; then
    echo "$tests" | sed 's/^/    failed test: /'
  elif [ "$(reports "$log")" -eq 0 ]; then
    echo "    no test failed; the log ends:"
    tail -n 5 "$log" | sed 's/^/      /'
  fi
done
if grep -q '^WARNING: ThreadSanitizer' "$logs"/tests_*.log 2>/dev/null; then
  echo "the reports' first lines:"
  grep -h -A3 '^WARNING: ThreadSanitizer' "$logs"/tests_*.log | grep -v '^--$' | head -n 40 || true
fi
exit $status
