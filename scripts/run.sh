#!/usr/bin/env bash
# Builds as the test command does and starts the standalone program by its
# full path, <build>/root/bin/glimmerdrome-standalone.
#
#   bash scripts/run.sh                  on a desktop: the program's window
#   bash scripts/run.sh --headless [shot.png]
#
# Without a display, or with --headless, the program runs on a virtual
# display (xvfb-run) and is driven there: the licence is accepted, a letter
# is continued, every message box is dismissed after its text is printed, a
# screenshot of the first composite is saved (default <build>/first-start.png)
# and the window is closed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${GLIMMERDROME_BUILD_DIR:-$here/build}
headless=0
shot=$build/first-start.png
while [ $# -gt 0 ]; do
  case $1 in
    --headless) headless=1; if [ $# -gt 1 ] && [[ $2 != --* ]]; then shot=$2; shift; fi ;;
    *) echo "usage: bash scripts/run.sh [--headless [shot.png]]" >&2; exit 2 ;;
  esac
  shift
done

bash "$here/scripts/build.sh"
program=$build/root/bin/glimmerdrome-standalone
if [ $headless = 0 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi
exec xvfb-run -a -s "-screen 0 1280x800x24" \
  bash "$here/scripts/headless-start.sh" "$program" "$shot" "$build/tools/closewindow/close_window"
