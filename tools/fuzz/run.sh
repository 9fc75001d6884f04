#!/usr/bin/env bash
# Builds the fuzz targets, makes their seed inputs, and runs the targets, one
# worker each, for a bounded time or number of executions.
#   tools/fuzz/run.sh [seconds per target] [target[:executions]...]
# Targets: image mesh ghost ghostgroup ghostgrouptext parameter value project
# preferences pipelinecache projectopen partialratio ghostgroupdata
# hostparameters layer pluginpath (default: all). A target given as name:N stops after N
# executions (the time limit still applies; give 0 s for none).
#   FUZZ_BUILD     build folder (default build-fuzz)
#   FUZZ_RUNS      the execution limit of targets given without one
#   FUZZ_PARALLEL  targets run at once (default 1), each under nice -n 19
#   FUZZ_WORKERS   processes per target (default 1), sharing its corpus; an
#                  execution limit is split between them and the report adds
#                  their executions up
#   JOBS           the build's parallelism
# Corpora stay in <build>/corpus/<target>, so runs add up. Crashing inputs
# land in <build>/findings/<target>/; copy the ones kept into
# tests/fuzzregress/cases/<target>/ after the fix. Each run's log is
# <build>/<target>.log; its last lines give the executions.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD:-$here/build-fuzz}
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(image mesh ghost ghostgroup ghostgrouptext parameter value project preferences pipelinecache projectopen
    partialratio ghostgroupdata hostparameters layer pluginpath)
fi
parallel=${FUZZ_PARALLEL:-1}
workers=${FUZZ_WORKERS:-1}

CC=clang CXX=clang++ cmake -S "$here/fuzz" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"

seeds=$build/seeds
rm -rf "$seeds"
"$build/glimmerdrome_fuzz_seeds" "$seeds" >/dev/null

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The same leak suppressions as the sanitizer suite: system libraries only.
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
fuzzTarget() {
  local target=${1%%:*}
  local limits=(-max_total_time="$seconds")
  local runs=${FUZZ_RUNS:-}
  if [ "$target" != "$1" ]; then
    runs=${1#*:}
  fi
  if [ -n "$runs" ]; then
    limits+=(-runs="$(( (runs + workers - 1) / workers ))")
  fi
  local corpus=$build/corpus/$target
  local findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"
  local options=()
  case $target in
    image) options+=(-dict="$here/fuzz/image.dict") ;;
    mesh) options+=(-dict="$here/fuzz/obj.dict") ;;
    hostparameters | layer | pluginpath | partialratio) ;;
    *) options+=(-dict="$here/fuzz/json.dict") ;;
  esac
  # An OBJ file of a few kilobytes already takes every statement; longer ones
  # only cost the slow uninstrumented reader more time. The host's values
  # and a layer of 64 x 64 pixels fit in a few kilobytes, a plug-in path in
  # 520 bytes; search texts are short, and the score's cost grows with the
  # product of the lengths.
  local length=65536
  case $target in
    mesh | hostparameters | layer) length=4096 ;;
    pluginpath) length=520 ;;
    partialratio) length=256 ;;
  esac
  # stdout carries the program's own messages: closed for speed. The
  # timeout is generous: a fuzzer at the lowest priority on a busy machine
  # can wait seconds for the processor, and a real hang never ends.
  local worker pids=()
  for worker in $(seq 1 "$workers"); do
    nice -n 19 "$build/fuzz_$target" "$corpus" "$seeds/$target" "${options[@]}" \
      "${limits[@]}" -timeout=60 -rss_limit_mb=2048 -max_len="$length" \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/" \
      2>"$(workerLog "$target" "$worker")" &
    pids+=($!)
  done
  local status=0 pid
  for pid in "${pids[@]}"; do
    wait "$pid" || status=$?
  done
  echo "$status" >"$build/$target.status"
}

# The first worker writes <target>.log, the others <target>.<n>.log.
workerLog() {
  if [ "$2" = 1 ]; then
    echo "$build/$1.log"
  else
    echo "$build/$1.$2.log"
  fi
}

report() {
  local target=$1 worker log executed=0 count
  echo "== $target"
  for worker in $(seq 1 "$workers"); do
    log=$(workerLog "$target" "$worker")
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY|ERROR|DONE" "$log" || true
    count=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    executed=$((executed + ${count:-0}))
  done
  if [ "$workers" -gt 1 ]; then
    echo "executions of all $workers workers: $executed"
  fi
}

for given in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
    wait -n || true
  done
  echo "== $given: started"
  rm -f "$build/${given%%:*}.status"
  fuzzTarget "$given" &
done
wait
status=0
for given in "${targets[@]}"; do
  target=${given%%:*}
  report "$target"
  [ "$(cat "$build/$target.status" 2>/dev/null)" = 0 ] || status=1
done
exit $status
