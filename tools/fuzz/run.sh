#!/usr/bin/env bash
# Builds the fuzz targets, makes their seed inputs, and runs each target in
# turn, one worker each, for a bounded time.
#   tools/fuzz/run.sh [seconds per target] [target...]
# Targets: image mesh ghost ghostgroup ghostgrouptext parameter value project
# preferences (default: all). FUZZ_BUILD sets the build folder (default build-fuzz),
# JOBS the build's parallelism. Crashing inputs land in
# <build>/findings/<target>/; copy the ones kept into
# tests/fuzzregress/cases/<target>/ after the fix.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD:-$here/build-fuzz}
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(image mesh ghost ghostgroup ghostgrouptext parameter value project preferences)
fi

CC=clang CXX=clang++ cmake -S "$here/fuzz" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"

seeds=$build/seeds
rm -rf "$seeds"
"$build/glimmerdrome_fuzz_seeds" "$seeds" >/dev/null

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"
  dictionary=()
  case $target in
    image) dictionary=(-dict="$here/fuzz/image.dict") ;;
    mesh) dictionary=(-dict="$here/fuzz/obj.dict") ;;
    *) dictionary=(-dict="$here/fuzz/json.dict") ;;
  esac
  echo "== $target: $seconds s"
  # stdout carries the program's own messages: closed for speed.
  "$build/fuzz_$target" "$corpus" "$seeds/$target" "${dictionary[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/" \
    2>"$build/$target.log" || status=1
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY|ERROR" "$build/$target.log" || true
done
exit $status
