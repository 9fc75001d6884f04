#!/usr/bin/env bash
# The soak: in one test-host process, 1,000 renders on worker threads and 20
# interface openings between them; prints the message list, resident and
# device memory and live textures at the start, the middle and the end, and
# whether every output was finite. Not part of the test suite.
#   scripts/soak.sh [build-dir] [renders] [openings]   (default: build, 1000, 20)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
renders=${2:-1000}
openings=${3:-20}
cmake --build "$build" --target glimmerdrome_soak glimmerdrome_plugin
xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/plugin/glimmerdrome_soak" "$renders" "$openings"
