#!/usr/bin/env bash
# Installs the dependencies, configures and builds: what the test command and
# the start command share.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${GLIMMERDROME_BUILD_DIR:-$here/build}
bash "$here/scripts/install-deps.sh"
# Line tables only (-g1): backtraces keep their functions, files and lines,
# and the build takes about 30 % less time than with full debug information.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build "$build" -j "$(nproc)"
