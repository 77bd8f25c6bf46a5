#!/usr/bin/env bash
# Measures what a clean build (and, with --tests, the test run) costs in processor time, without
# ccache, on the committed tree: every compile and link step's user+system seconds, the total,
# the wall time it would take on two cores, and the costliest steps. Processor time stays
# meaningful on a machine shared with other builds, where wall time does not.
#
#   scripts/measure-build.sh [--jobs N] [--tests] [--top N] [--keep] [extra cmake arguments]
#
# The tree at HEAD is exported to a scratch folder (uncommitted changes are not measured).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

jobs=2
tests=0
top=15
keep=0
cmakeArgs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs="$2"; shift 2 ;;
    --tests) tests=1; shift ;;
    --top) top="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) cmakeArgs+=("$1"); shift ;;
  esac
done

bash "$root/scripts/install-deps.sh"
scratch="$(mktemp -d /tmp/vorlix-measure-XXXXXX)"
if [ "$keep" -eq 0 ]; then trap 'rm -rf "$scratch"' EXIT; fi
git -C "$root" archive HEAD | tar -x -C "$scratch"

log="$scratch/steps.log"
launcher="$scratch/launcher.sh"
cat > "$launcher" <<EOF
#!/usr/bin/env bash
exec /usr/bin/time -a -o "$log" -f "%U %S|%C" "\$@"
EOF
chmod +x "$launcher"

# The launcher stands in for ccache, which the top-level list wraps around the compiler.
export CCACHE_DISABLE=1
cmake -S "$scratch" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCCACHE_PROGRAM="$launcher" -DCMAKE_CXX_LINKER_LAUNCHER="$launcher" \
  -DCMAKE_C_LINKER_LAUNCHER="$launcher" "${cmakeArgs[@]}" > "$scratch/configure.log"
start=$(date +%s)
cmake --build "$scratch/build" --parallel "$jobs" > "$scratch/build.log" || {
  tail -50 "$scratch/build.log"; exit 1; }
buildWall=$(( $(date +%s) - start ))

# The build's figures come first, so a failing test cannot take them with it.
awk -F'|' -v top="$top" -v buildWall="$buildWall" -v jobs="$jobs" -v scratch="$scratch/" '
  NF < 2 { next }
  {
    split($1, t, " "); cpu = t[1] + t[2]; total += cpu; steps++
    name = $2
    if (match(name, / -c [^ ]+/)) { name = substr(name, RSTART + 4, RLENGTH - 4) }
    else if (match(name, / -o [^ ]+/)) { name = "link " substr(name, RSTART + 4, RLENGTH - 4) }
    sub(scratch, "", name)
    cost[name] += cpu
  }
  END {
    printf "build: %d steps, %.1f processor-minutes, %.1f min wall at -j%d\n", steps, total / 60, buildWall / 60, jobs
    n = 0
    for (k in cost) order[++n] = k
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
      if (cost[order[j]] > cost[order[i]]) { x = order[i]; order[i] = order[j]; order[j] = x }
    printf "costliest steps (processor seconds):\n"
    for (i = 1; i <= n && i <= top; i++) printf "  %7.1f  %s\n", cost[order[i]], order[i]
    printf "%.1f\n", total > "/dev/stderr"
  }' "$log" 2> "$scratch/build.cpu"
buildCpu=$(cat "$scratch/build.cpu")

testsFailed=0
if [ "$tests" -eq 1 ]; then
  start=$(date +%s)
  /usr/bin/time -o "$scratch/tests.time" -f "%U %S" \
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
    ctest --test-dir "$scratch/build" -j "$jobs" > "$scratch/tests.log" 2>&1 || testsFailed=1
  testWall=$(( $(date +%s) - start ))
  testCpu=$(awk 'NF == 2 { print $1 + $2 }' "$scratch/tests.time" | tail -n 1)
  grep -E 'tests passed|tests failed' "$scratch/tests.log" || true
  awk -v cpu="$testCpu" -v wall="$testWall" -v jobs="$jobs" -v build="$buildCpu" 'BEGIN {
    printf "tests: %.1f processor-minutes, %.1f min wall at -j%d\n", cpu / 60, wall / 60, jobs
    printf "on two free cores: about %.1f min\n", (build + cpu) / 120 }'
  if [ "$testsFailed" -eq 1 ]; then
    echo "failed tests:"
    sed -n '/The following tests FAILED/,$p' "$scratch/tests.log" | grep -E '^[[:space:]]+[0-9]+ - ' || true
    if [ "$keep" -eq 1 ]; then echo "test output: $scratch/tests.log"; fi
    exit 1
  fi
else
  awk -v build="$buildCpu" 'BEGIN { printf "on two free cores: about %.1f min\n", build / 120 }'
fi
