#!/usr/bin/env bash
# The standalone program as a person starts it, on copies of the runtime root
# whose bin/ holds a link to the built program (the program finds its root
# from the path it was started by).
#
#   start-tests.sh failed <program> <runtime root> <headless-start.sh> <close_window> <work>
#   start-tests.sh starts <program> <runtime root> <headless-start.sh> <close_window> <work>
#
# "failed": a tree without letters/, without a display, on a virtual display,
# and by a bare file name (run under xvfb-run). "starts": the first start
# accepts the licence and shows the composite, the second skips the licence
# (run under xvfb-run; each start renders the default project once).
set -uo pipefail
mode=$1
program=$2
source_root=$3
headless=$4
closer=$5
work=$6

failures=0
check() {
  if eval "$2"; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    failures=$((failures + 1))
  fi
}

# A runtime root under $1: every folder of the built one but those named
# after it, resources copied, the program linked into bin/.
make_root() {
  local root=$1
  shift
  rm -rf "$root"
  mkdir -p "$root"
  (cd "$source_root" && find . -mindepth 1 -type d ! -path './bin' ! -path './bin/*') | while read -r dir; do
    mkdir -p "$root/$dir"
  done
  cp -r "$source_root/resources" "$source_root/presets" "$source_root/license" "$root/"
  mkdir -p "$root/bin"
  ln -s "$program" "$root/bin/glimmerdrome-standalone"
  local missing
  for missing in "$@"; do
    rm -rf "${root:?}/$missing"
  done
}

run_failed() {
  local root=$work/no-letters
  make_root "$root" letters

  echo "--- without a display, by its full path"
  timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY "$root/bin/glimmerdrome-standalone" > "$work/out" 2> "$work/err"
  local status=$?
  cat "$work/out" "$work/err"
  check "exit status 255" '[ $status = 255 ]'
  check "the console line" 'grep -qx "There was a problem with the initialization process!" "$work/out"'
  check "the box's text on the error stream" \
    'grep -qF "Letters Directory: $root/letters does not exist." "$work/err"'

  # Both parents of a bare name are empty: the root is the empty path, which
  # is no folder, so start-up stops at its first check.
  echo "--- by a bare file name: the root is the empty path"
  (cd "$root" && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY PATH="$root/bin:$PATH" glimmerdrome-standalone \
    > "$work/out" 2> "$work/err")
  status=$?
  cat "$work/out" "$work/err"
  check "exit status 255" '[ $status = 255 ]'
  check "the empty root is named" 'grep -qx "Glimmerdrome 1.1.0: Root Path:  does not exist." "$work/err"'

  echo "--- on a virtual display, driven as a person would"
  timeout 120 bash "$headless" "$root/bin/glimmerdrome-standalone" "$work/unused.png" "$closer" > "$work/out" 2>&1
  status=$?
  cat "$work/out"
  check "exit status 255" '[ $status = 255 ]'
  check "the console line" 'grep -qx "There was a problem with the initialization process!" "$work/out"'
  check "no window was shown" '! grep -q "screenshot" "$work/out"'
}

run_starts() {
  local root=$work/fresh
  make_root "$root"
  local shot=$work/first-start.png

  echo "--- first start"
  GLIMMERDROME_START_LIMIT=600 bash "$headless" "$root/bin/glimmerdrome-standalone" "$shot" "$closer" > "$work/out" 2>&1
  local status=$?
  cat "$work/out"
  check "exit status 0" '[ $status = 0 ]'
  check "the licence was accepted" 'grep -qF "(Setup) EULA accepted!" "$work/out"'
  check "its marker was written" '[ -f "$root/config/EULA_accepted.txt" ]'
  check "set-up succeeded" 'grep -qF "(Glimmerdrome) Setup successful!" "$work/out"'
  check "the farewell" 'grep -qF "(Glimmerdrome) Thank You for trying Glimmerdrome!" "$work/out"'
  check "one log file" '[ "$(find "$root/log" -name "Glimmerdrome_log_1.1.0_*.txt" | wc -l)" = 1 ]'
  # The main window is dark panels around a bright flare (about 0.16 on
  # average); the early screens are brighter (0.19 the licence, more the
  # letter and the loading screen).
  local figures
  figures=$(convert "$shot" -format '%[fx:mean] %[fx:maxima]' info: 2> /dev/null || echo "1 0")
  check "the screenshot shows the composite (mean, brightest: $figures)" \
    'echo "$figures" | awk "{ exit !(\$1 < 0.175 && \$2 > 0.9) }"'

  echo "--- second start"
  GLIMMERDROME_START_LIMIT=600 bash "$headless" "$root/bin/glimmerdrome-standalone" "$work/second.png" "$closer" \
    > "$work/out" 2>&1
  status=$?
  cat "$work/out"
  check "exit status 0" '[ $status = 0 ]'
  check "the licence was not shown again" '! grep -qF "EULA accepted!" "$work/out"'
  check "set-up succeeded" 'grep -qF "(Glimmerdrome) Setup successful!" "$work/out"'
  check "the farewell" 'grep -qF "(Glimmerdrome) Thank You for trying Glimmerdrome!" "$work/out"'
}

mkdir -p "$work"
case $mode in
  failed) run_failed ;;
  starts) run_starts ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
echo "$failures failed checks"
[ $failures = 0 ]
