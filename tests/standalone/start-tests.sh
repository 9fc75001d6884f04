#!/usr/bin/env bash
# The standalone program as a person starts it, on copies of the runtime root
# whose bin/ holds the built program (the program finds its root from the
# folder of its own file: a hard link, or a copy where none can be made).
#
#   start-tests.sh failed <program> <runtime root> <headless-start.sh> <close_window> <work>
#   start-tests.sh starts <program> <runtime root> <headless-start.sh> <close_window> <work>
#
#   start-tests.sh menus <program> <runtime root> <headless-start.sh> <close_window> <work>
#
# "failed": a tree without letters/, without a display, on a virtual display,
# and by the bare name of a symbolic link on the PATH (run under xvfb-run).
# "starts": the first start accepts the licence and shows the composite, the
# second, by the bare name of a symbolic link on the PATH from another folder,
# skips the licence (run under xvfb-run; each start renders the default
# project once).
# "menus": the menu bar and project files driven with xdotool over two
# starts: the "Info" menu with and without Ctrl+Alt and the status tooltip
# (screenshots), Ctrl+G, Ctrl+Shift+A, Ctrl+S on a fresh start (asks for a
# place: "MyFlare" typed into the file dialog), Ctrl+Alt+S cancelled; then
# Ctrl+O opens MyFlare.json and Ctrl+S must save the same file again.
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
# after it, resources copied, the program in bin/.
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
  ln "$program" "$root/bin/glimmerdrome-standalone" 2> /dev/null || cp "$program" "$root/bin/glimmerdrome-standalone"
  local missing
  for missing in "$@"; do
    rm -rf "${root:?}/$missing"
  done
}

# A folder standing in for ~/.local/bin, holding the symbolic link
# "glimmerdrome" to the program of the root $1; prints the folder.
link_on_path() {
  local folder=$work/home/.local/bin
  mkdir -p "$folder"
  ln -sfn "$1/bin/glimmerdrome-standalone" "$folder/glimmerdrome"
  echo "$folder"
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
  # The log folder is there: the log is made and tells why the start failed.
  check "one log, naming the missing folder" \
    '[ "$(ls "$root/log" | wc -l)" = 1 ] && grep -qF "] Letters Directory: $root/letters does not exist." "$root"/log/*'

  # Started by the name of a link on the PATH, from another folder: the root
  # is still the one that holds the program, so start-up gets as far as the
  # missing letters/.
  echo "--- by the bare name of a link on the PATH, from /"
  local on_path
  on_path=$(link_on_path "$root")
  (cd / && timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY PATH="$on_path:$PATH" glimmerdrome \
    > "$work/out" 2> "$work/err")
  status=$?
  cat "$work/out" "$work/err"
  check "exit status 255" '[ $status = 255 ]'
  check "the root found through the link" \
    'grep -qF "Letters Directory: $root/letters does not exist." "$work/err"'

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

  echo "--- second start, by the bare name of a link on the PATH, from /"
  local on_path
  on_path=$(link_on_path "$root")
  (cd / && PATH="$on_path:$PATH" GLIMMERDROME_START_LIMIT=600 bash "$headless" glimmerdrome "$work/second.png" \
    "$closer" > "$work/out" 2>&1)
  status=$?
  cat "$work/out"
  check "exit status 0" '[ $status = 0 ]'
  check "the licence was not shown again" '! grep -qF "EULA accepted!" "$work/out"'
  check "set-up succeeded" 'grep -qF "(Glimmerdrome) Setup successful!" "$work/out"'
  check "the farewell" 'grep -qF "(Glimmerdrome) Thank You for trying Glimmerdrome!" "$work/out"'
}

run_menus() {
  local root=$work/menus
  make_root "$root"
  touch "$root/config/EULA_accepted.txt"
  local project=$root/output
  out=
  starts=0
  pid=
  window=

  said() { grep -qF -- "$1" "$out"; }
  alive() { kill -0 "$pid" 2> /dev/null; }
  wait_for() {
    local text=$1 limit=$2 waited=0
    while ! said "$text"; do
      alive || return 1
      [ "$waited" -ge "$limit" ] && return 1
      sleep 0.5
      waited=$((waited + 1))
    done
  }

  # Starts the program and waits for its first frame after the first render.
  # Each start keeps its own output.
  start() {
    starts=$((starts + 1))
    out=$work/stdout-$starts
    : > "$out"
    "$root/bin/glimmerdrome-standalone" > "$out" 2>&1 &
    pid=$!
    wait_for "Setup successful!" 1200 || { echo "no set-up"; return 1; }
    local waited=0
    # Set-up hides the window; the first interface frame shows it again.
    while [ "$waited" -lt 1200 ]; do
      window=$(xdotool search --onlyvisible --classname '^glimmerdrome-standalone$' 2> /dev/null | head -n 1)
      [ -n "$window" ] && break
      sleep 0.5
      waited=$((waited + 1))
    done
    sleep 2
    xdotool windowfocus --sync "$window" 2> /dev/null || xdotool windowfocus "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    wx=$X
    wy=$Y
    xdotool mousemove $((wx + 4)) $((wy + 715))
  }

  stop() {
    "$closer" "$window"
    wait "$pid"
    echo "exit status $?"
  }

  # A person holds the modifiers for a while; the program takes one window
  # event per frame, so on a busy machine it takes the chord seconds later.
  chord() {
    xdotool keydown "$1"
    sleep 0.5
    xdotool key "$2"
    sleep 0.5
    xdotool keyup "$1"
    sleep 1
  }

  shot() {
    import -window root "$work/$1.png" && echo "screenshot: $work/$1.png"
  }

  # The dialog's file-name field holds the keyboard: replace its text.
  answer_dialog() {
    sleep 2
    chord ctrl a
    xdotool type --delay 30 "$1"
    sleep 0.5
    xdotool key Return
    sleep 2
  }

  echo "--- first start"
  start || exit 1
  # The menu bar's first row at the default scale: "Project", "Edit", "Info".
  bar_y=$((wy + 15))
  info_x=$((wx + 130))
  xdotool mousemove "$info_x" "$bar_y" click 1
  sleep 1
  shot info-menu
  xdotool keydown ctrl alt
  sleep 1
  shot info-menu-developer
  xdotool keyup ctrl alt
  xdotool key Escape
  sleep 1
  # The status icon follows the three menus.
  xdotool mousemove $((wx + 168)) "$bar_y"
  sleep 1.5
  shot status-tooltip
  # Off the preview, whose magnifier follows the pointer.
  xdotool mousemove $((wx + 4)) $((wy + 715))

  # "Undo" is greyed at start: the Edit menu, for the screenshot.
  xdotool mousemove $((wx + 89)) "$bar_y" click 1
  sleep 1
  shot edit-menu
  xdotool key Escape
  sleep 1
  chord ctrl g
  check "Ctrl+G" 'wait_for "(Test) Test message" 600'
  chord ctrl+shift a
  # The flare from an image file, through the override box of the Flare
  # Generation panel (its thumbnail is the third).
  xdotool mousemove $((wx + 90)) $((wy + 252)) click 1
  sleep 2
  xdotool mousemove $((wx + 512)) $((wy + 81)) click 1
  answer_dialog "$root/resources/textures/custom/standardFlaremap.jpg"
  xdotool mousemove $((wx + 4)) $((wy + 715))
  sleep 1
  shot flare-override
  chord ctrl s
  check "Ctrl+S" 'wait_for "(Save) Save shortcut pressed" 600'
  answer_dialog "$project/MyFlare"
  wait_for "Project saved." 600
  check "saved after asking for a place" 'said "(Saving Project) Project saved."'
  check "MyFlare.json written" '[ -f "$project/MyFlare.json" ]'
  check "4-space indent" '[ "$(sed -n 2p "$project/MyFlare.json" | cut -c1-5)" = "    \"" ]'
  check "asset type" 'grep -qF "\"Asset Type\": \"Project\"" "$project/MyFlare.json"'
  check "version" 'grep -qF "\"Version\": \"Alpha\"" "$project/MyFlare.json"'
  check "the replaced flare written beside it" '[ -f "$project/MyFlare_customFlare.png" ]'
  check "its name recorded" \
    'grep -A5 -F "\"Override Flare Name\"" "$project/MyFlare.json" | grep -qF "\"string\": \"MyFlare_customFlare.png\""'
  check "keys sorted" \
    'grep -E "^    \"" "$project/MyFlare.json" | sed -E "s/^    \"([^\"]*)\".*/\\1/" | LC_ALL=C sort -c'
  shot saved
  cp "$project/MyFlare.json" "$work/first.json"
  check "Ctrl+Shift+A turned Advanced Deflicker on" \
    'grep -A5 -F "\"Advanced Deflicker\"" "$work/first.json" | grep -qF "\"bool\": true"'

  chord ctrl+alt s
  check "Ctrl+Alt+S" 'wait_for "(Save As) Save As shortcut pressed" 600'
  sleep 1
  shot save-as-dialog
  xdotool key Escape
  sleep 1
  stop

  echo "--- second start"
  rm -f "$project/MyFlare.json.tmp"
  start || exit 1
  chord ctrl o
  answer_dialog "$project/MyFlare.json"
  shot opened
  # The program takes its input in order: the save follows the open, however
  # late a busy machine takes them. The file is dated back to see it written.
  touch -d @0 "$project/MyFlare.json"
  chord ctrl s
  wait_for "Project saved." 600
  check "saved again without asking" '[ "$project/MyFlare.json" -nt "$work/first.json" ]'
  check "the opened project saves the same parameters" 'cmp -s "$work/first.json" "$project/MyFlare.json"'
  check "its override image loaded" '! said "Failed to load"'
  check "and counts as replaced" '[ "$project/MyFlare_customFlare.png" -nt "$work/first.json" ]'
  stop
}

mkdir -p "$work"
case $mode in
  failed) run_failed ;;
  starts) run_starts ;;
  menus) run_menus ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
echo "$failures failed checks"
[ $failures = 0 ]
