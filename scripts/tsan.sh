#!/usr/bin/env bash
# Builds the engine, the plug-in, the test host and the plug-in and interface
# tests with ThreadSanitizer in a build folder of its own, then runs those
# tests. Any data race, lock-order inversion or thread leak in our code fails
# the run; scripts/tsan.supp names only uninstrumented system libraries.
#   scripts/tsan.sh [build-dir]      (default: build-tsan)
# JOBS sets the build's and the tests' parallelism (default: 3).
# TESTS, a ctest regular expression, and TARGETS, a list of build targets,
# choose a part (default: the plug-in and interface tests below).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-tsan}
jobs=${JOBS:-3}
tests=${TESTS:-'^(plugin_host_tests|plugin_thread_tests|plugin_unit_tests|interface_tests|widget_tests|window_tests|app_tests|operation_result_tests)$'}
flags="-fsanitize=thread -fno-omit-frame-pointer"
# Line tables are all a report needs; -O1 keeps the instrumented build quick.
optimise="-O1 -g1 -DNDEBUG"
# The runtime root's generated resources come first: the tests read them.
targets=(glimmerdrome_resources glimmerdrome_meshes default_presets glimmerdrome_plugin glimmerdrome_testhost_program plugin_host_tests plugin_thread_tests plugin_unit_tests
         interface_tests widget_tests window_tests app_tests operation_result_tests)

# A report fails the process (exit code 66) at its end, in the tests and in
# the tools the build runs (it renders the preset previews); the run goes on
# so that one run shows every report; a longer access history keeps the
# stack of the earlier access in long runs.
export TSAN_OPTIONS="suppressions=$here/scripts/tsan.supp:halt_on_error=0:exitcode=66:second_deadlock_stack=1:history_size=4:report_signal_unsafe=0"

start=$(date +%s)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$optimise" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$optimise" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread"
if [ -n "${TARGETS:-}" ]; then
  read -r -a targets <<< "$TARGETS"
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
built=$(date +%s)

status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 3600 -R "$tests") || status=$?
end=$(date +%s)
reports=$(grep -c "WARNING: ThreadSanitizer" "$build"/Testing/Temporary/LastTest.log || true)
echo "tsan: build $((built - start)) s, tests $((end - built)) s, $(nproc) cores, reports $reports, ctest status $status"
exit $status
