#!/usr/bin/env bash
# Installs the dependencies, configures and builds: what the test command and
# the start command share.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${GLIMMERDROME_BUILD_DIR:-$here/build}
bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
