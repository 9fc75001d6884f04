#!/usr/bin/env bash
# Builds the whole tree and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of its own, then runs ctest.
#   scripts/sanitize.sh [build-dir] [ctest arguments...]   (default: build-sanitize)
# JOBS sets the parallelism of the build (default: all processors).
# SANITIZE_TEST_JOBS sets ctest's (default: JOBS, but no more than one test for
# every 8 GiB of memory: an instrumented stage or scene test holds up to 8 GiB,
# and more at once has the kernel kill them).
# SANITIZE_TIMEOUT is each test's limit in seconds (default 7200): the large
# transform and the full-size stage runs take many times their normal time
# under the sanitizers.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-sanitize}
shift $(( $# > 0 ? 1 : 0 ))
jobs=${JOBS:-$(nproc)}
memoryGiB=$(( $(sed -n 's/^MemTotal: *\([0-9]*\) kB/\1/p' /proc/meminfo) / 1048576 ))
testJobs=${SANITIZE_TEST_JOBS:-$(( memoryGiB / 8 < jobs ? memoryGiB / 8 : jobs ))}
testJobs=$(( testJobs > 0 ? testJobs : 1 ))
timeout=${SANITIZE_TIMEOUT:-7200}
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"

# Leaks inside the uninstrumented graphics stack (the loader, Mesa, X11) are
# not ours to mend; the suppressions name only those libraries. The build
# itself runs instrumented programs (the preset previews), so the options
# hold from here on.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_init_order=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "sanitize: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg) at start"
start=$(date +%s)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build" -j "$jobs"
built=$(date +%s)

status=0
(cd "$build" && ctest --output-on-failure -j "$testJobs" --timeout "$timeout" "$@") || status=$?
end=$(date +%s)
echo "sanitize: build $((built - start)) s, tests $((end - built)) s (ctest -j $testJobs), wall $((end - start)) s," \
  "$(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg) at end, ctest status $status"
exit $status
