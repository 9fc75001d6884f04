#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (1280 x 800, 24 bits) and
# exits with the command's status. The X server picks a free display number
# itself and reports it (-displayfd), so tests started at the same moment never
# pick the same number, which `xvfb-run -a` can do: the loser then talks to
# another test's server, or to none once that test has ended.
#   on-virtual-display.sh <command> [arguments...]
set -uo pipefail
work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2> /dev/null
    wait "$server" 2> /dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$work/display" 2> "$work/server.log" &
server=$!
number=
read -r -t 60 number < "$work/display"
if [ -z "$number" ]; then
  echo "on-virtual-display: the X server did not start" >&2
  cat "$work/server.log" >&2
  exit 1
fi
DISPLAY=:$number "$@"
