#!/usr/bin/env bash
# Starts many engine processes side by side and counts how they end: GPU
# test programs with the shader warm-up on, each on a virtual display of its
# own, and the standalone program started, driven to its first composite and
# closed on virtual displays. A crash at exit shows as a status above 128.
# Not part of the test command: it runs for a while and is meant for a
# loaded machine.
#
#   scripts/stress-exit.sh [build-dir]          (default: build)
#
# TEST_PROGRAMS  test programs under the build folder, used in turn
#                (default: tests/pipeline/ghosts_tests)
# TEST_RUNS, TEST_PARALLEL    test processes in all and at once (120, 12)
# STARTS, START_PARALLEL      standalone starts in all and at once (20, 4)
# Logs of every process that did not exit 0 are kept in <build>/stress-exit/.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
read -r -a programs <<< "${TEST_PROGRAMS:-tests/pipeline/ghosts_tests}"
test_runs=${TEST_RUNS:-120}
test_parallel=${TEST_PARALLEL:-12}
starts=${STARTS:-20}
start_parallel=${START_PARALLEL:-4}

display=$here/tests/support/on-virtual-display.sh
headless=$here/scripts/headless-start.sh
closer=$build/tools/closewindow/close_window
program=$build/root/bin/glimmerdrome-standalone
logs=$build/stress-exit
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$logs"
mkdir -p "$logs" "$work/status"
export GLIMMERDROME_SHADER_WARM_UP=1
export VK_LAYER_ENABLES=VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT

one_test() {
  local i=$1
  local test=${programs[$((i % ${#programs[@]}))]}
  local out=$work/test-$i.log
  bash "$display" "$build/$test" > "$out" 2>&1
  local status=$?
  local passed=0
  grep -q '^\[  PASSED  \]' "$out" && passed=1
  echo "$status $passed" > "$work/status/test-$i"
  [ $status = 0 ] || cp "$out" "$logs/test-$i-$(basename "$test")-status-$status.log"
}

# A runtime root per slot, its bin/ a link to the built program: the
# licence is accepted on a slot's first start only.
make_root() {
  local root=$1
  mkdir -p "$root"
  (cd "$build/root" && find . -mindepth 1 -type d ! -path './bin' ! -path './bin/*') | while read -r dir; do
    mkdir -p "$root/$dir"
  done
  cp -r "$build/root/resources" "$build/root/presets" "$build/root/license" "$root/"
  mkdir -p "$root/bin"
  ln -s "$program" "$root/bin/glimmerdrome-standalone"
}

one_start() {
  local i=$1
  local slot=$((i % start_parallel))
  local root=$work/root-$slot
  local out=$work/start-$i.log
  # One start per slot at a time: runs of a slot share its root.
  exec 9> "$work/slot-$slot.lock"
  flock 9
  [ -d "$root" ] || make_root "$root"
  bash "$display" bash "$headless" "$root/bin/glimmerdrome-standalone" "$work/start-$i.png" "$closer" \
    > "$out" 2>&1
  local status=$?
  echo "$status 1" > "$work/status/start-$i"
  [ $status = 0 ] || cp "$out" "$logs/start-$i-status-$status.log"
}

export -f one_test one_start make_root
export work logs build display headless closer program start_parallel
export PROGRAMS="${programs[*]}"

count() {
  # count <prefix>: processes, crashes (status above 128), other non-zero
  # statuses, crashes after every test passed
  awk '{ n++; if ($1 > 128) { c++; if ($2 == 1) a++ } else if ($1 != 0) f++ }
       END { printf "%d %d %d %d", n, c + 0, f + 0, a + 0 }' "$work"/status/"$1"-* 2> /dev/null
}

cores=$(nproc)
echo "stress-exit: $cores cores, load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
started=$(date +%s)
seq 0 $((test_runs - 1)) | xargs -P "$test_parallel" -I{} \
  bash -c 'read -r -a programs <<< "$PROGRAMS"; one_test "$1"' _ {}
read -r n c f a <<< "$(count test)"
echo "stress-exit: test processes $n (${programs[*]}), crashes $c (after all tests passed: $a), other non-zero statuses $f;" \
  "$(( $(date +%s) - started )) s, load $(cut -d' ' -f1-3 /proc/loadavg)"

started=$(date +%s)
seq 0 $((starts - 1)) | xargs -P "$start_parallel" -I{} bash -c 'one_start "$1"' _ {}
read -r n c f a <<< "$(count start)"
echo "stress-exit: standalone starts $n, crashes $c, other non-zero statuses $f;" \
  "$(( $(date +%s) - started )) s, load $(cut -d' ' -f1-3 /proc/loadavg)"
ls "$logs" | sed 's/^/stress-exit: kept log /'
