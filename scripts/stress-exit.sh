#!/usr/bin/env bash
# Starts many engine processes side by side and counts how they end: GPU
# test programs with the shader warm-up on, each on a virtual display of its
# own; the test host running the plug-in through a session and exiting in
# its several ways; and the standalone program started, driven to its first
# composite and closed on virtual displays. A crash at exit shows as a status
# above 128; an end cut short by its bound (a warm-up worker or a host render
# that did not finish in time) is counted apart, from its log line.
# Not part of the test command: it runs for a while and is meant for a
# loaded machine.
#
#   scripts/stress-exit.sh [build-dir]          (default: build)
#
# TEST_PROGRAMS  test programs under the build folder, used in turn
#                (default: tests/pipeline/ghosts_tests)
# TEST_RUNS, TEST_PARALLEL    test processes in all and at once (120, 12)
# HOST_RUNS, HOST_PARALLEL    test host runs in all and at once (20, 4)
# STARTS, START_PARALLEL      standalone starts in all and at once (20, 4)
# Logs of every process that did not exit 0, or whose end was cut short, are
# kept in <build>/stress-exit/.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
read -r -a programs <<< "${TEST_PROGRAMS:-tests/pipeline/ghosts_tests}"
test_runs=${TEST_RUNS:-120}
test_parallel=${TEST_PARALLEL:-12}
host_runs=${HOST_RUNS:-20}
host_parallel=${HOST_PARALLEL:-4}
starts=${STARTS:-20}
start_parallel=${START_PARALLEL:-4}

display=$here/tests/support/on-virtual-display.sh
headless=$here/scripts/headless-start.sh
closer=$build/tools/closewindow/close_window
program=$build/root/bin/glimmerdrome-standalone
plugin=$build/root/bin/Glimmerdrome-AE-1_1_0.so
testhost=$build/tests/plugin/glimmerdrome_testhost
session=$here/tests/plugin/session.txt
logs=$build/stress-exit
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$logs"
mkdir -p "$logs" "$work/status"
export GLIMMERDROME_SHADER_WARM_UP=1
export VK_LAYER_ENABLES=VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT

# The line an end cut short by its bound writes before it ends the process.
cut_short() { grep -q 'ends without its exit handlers' "$1" && echo 1 || echo 0; }

# record <kind-i> <status> <passed> <log>: the status line, and the log kept
# when the process failed or its end was cut short.
record() {
  local name=$1 status=$2 passed=$3 out=$4
  local short
  short=$(cut_short "$out")
  echo "$status $passed $short" > "$work/status/$name"
  [ "$status" = 0 ] && [ "$short" = 0 ] || cp "$out" "$logs/$name-status-$status.log"
}

one_test() {
  local i=$1
  local test=${programs[$((i % ${#programs[@]}))]}
  local out=$work/test-$i.log
  bash "$display" "$build/$test" > "$out" 2>&1
  local status=$?
  local passed=0
  grep -q '^\[  PASSED  \]' "$out" && passed=1
  record "test-$i" $status $passed "$out"
}

# A runtime root of its own for each process. The program and the plug-in
# find their root from their own file, which a link would lead back to the
# build's root: they are copied.
make_root() {
  local root=$1 file=$2
  mkdir -p "$root/bin"
  (cd "$build/root" && find . -mindepth 1 -type d ! -path './bin' ! -path './bin/*') | while read -r dir; do
    mkdir -p "$root/$dir"
  done
  cp -r "$build/root/resources" "$build/root/presets" "$build/root/license" "$root/"
  cp "$file" "$root/bin/"
}

# The session of the README, then exit() in turn with the engine idle,
# inside a render on its thread, during a render on another thread (at its
# output or inside its parameter checkout), or the host's own end after the
# script.
one_host() {
  local i=$1
  local root=$work/host-root-$i
  local out=$work/host-$i.log
  local script=$work/host-$i.txt
  local ways=(idle in-render render-apart checkout-apart "")
  local way=${ways[$((i % ${#ways[@]}))]}
  make_root "$root" "$plugin"
  echo accepted > "$root/config/EULA_accepted.txt"
  cp "$session" "$script"
  [ -z "$way" ] || echo "exit $way" >> "$script"
  (cd "$root/output" && bash "$display" "$testhost" --root "$root" --script "$script") > "$out" 2>&1
  local status=$?
  local passed=0
  grep -qE '^(session finished|exit\(\) )' "$out" && ! grep -q 'host PROBLEM' "$out" && passed=1
  record "host-$i" $status $passed "$out"
  rm -rf "$root"
}

one_start() {
  local i=$1
  local root=$work/start-root-$i
  local out=$work/start-$i.log
  make_root "$root" "$program"
  bash "$display" bash "$headless" "$root/bin/glimmerdrome-standalone" "$work/start-$i.png" "$closer" \
    > "$out" 2>&1
  local status=$?
  record "start-$i" $status 1 "$out"
  rm -rf "$root"
}

export -f cut_short record one_test one_host one_start make_root
export work logs build display headless closer program plugin testhost session
export PROGRAMS="${programs[*]}"

count() {
  # count <prefix>: processes, crashes (status above 128), other non-zero
  # statuses, crashes after every test passed, ends cut short by their bound
  awk '{ n++; if ($1 > 128) { c++; if ($2 == 1) a++ } else if ($1 != 0) f++; if ($3 == 1) s++ }
       END { printf "%d %d %d %d %d", n, c + 0, f + 0, a + 0, s + 0 }' "$work"/status/"$1"-* 2> /dev/null
}

cores=$(nproc)
echo "stress-exit: $cores cores, load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
started=$(date +%s)
seq 0 $((test_runs - 1)) | xargs -P "$test_parallel" -I{} \
  bash -c 'read -r -a programs <<< "$PROGRAMS"; one_test "$1"' _ {}
read -r n c f a s <<< "$(count test)"
echo "stress-exit: test processes $n (${programs[*]}), crashes $c (after all tests passed: $a), ends cut short $s," \
  "other non-zero statuses $f; $(( $(date +%s) - started )) s, load $(cut -d' ' -f1-3 /proc/loadavg)"

started=$(date +%s)
seq 0 $((host_runs - 1)) | xargs -P "$host_parallel" -I{} bash -c 'one_host "$1"' _ {}
read -r n c f a s <<< "$(count host)"
echo "stress-exit: test host runs $n, crashes $c, ends cut short $s, other non-zero statuses $f," \
  "runs with a host problem or without their last line $((n - $(cat "$work"/status/host-* 2> /dev/null | awk '$2 == 1' | wc -l)));" \
  "$(( $(date +%s) - started )) s, load $(cut -d' ' -f1-3 /proc/loadavg)"

started=$(date +%s)
seq 0 $((starts - 1)) | xargs -P "$start_parallel" -I{} bash -c 'one_start "$1"' _ {}
read -r n c f a s <<< "$(count start)"
echo "stress-exit: standalone starts $n, crashes $c, ends cut short $s, other non-zero statuses $f;" \
  "$(( $(date +%s) - started )) s, load $(cut -d' ' -f1-3 /proc/loadavg)"
ls "$logs" | sed 's/^/stress-exit: kept log /'
