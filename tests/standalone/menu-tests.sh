#!/usr/bin/env bash
# The menu bar and the project files of the standalone program, driven with
# xdotool as a person would (run under xvfb-run):
#
#   menu-tests.sh <program> <runtime root> <close_window> <work>
#
# First start: the "Info" menu with and without Ctrl+Alt and the status
# tooltip (screenshots), Ctrl+G, Ctrl+Shift+A, Ctrl+S on a fresh start
# (asks for a place: "MyFlare" typed into the file dialog), Ctrl+Alt+S
# cancelled. Second start: Ctrl+O opens MyFlare.json, Ctrl+S saves it again,
# which must give the same file.
set -uo pipefail
program=$1
source_root=$2
closer=$3
work=$4

failures=0
check() {
  if eval "$2"; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    failures=$((failures + 1))
  fi
}

root=$work/root
rm -rf "$work"
mkdir -p "$work"
(cd "$source_root" && find . -mindepth 1 -type d ! -path './bin' ! -path './bin/*') | while read -r dir; do
  mkdir -p "$root/$dir"
done
cp -r "$source_root/resources" "$source_root/presets" "$source_root/license" "$root/"
mkdir -p "$root/bin"
ln -s "$program" "$root/bin/glimmerdrome-standalone"
touch "$root/config/EULA_accepted.txt"
project=$root/output

out=$work/stdout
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
start() {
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
}

stop() {
  "$closer" "$window"
  wait "$pid"
  echo "exit status $?"
}

key() {
  xdotool key --clearmodifiers "$@"
  sleep 1
}

shot() {
  import -window root "$work/$1.png" && echo "screenshot: $work/$1.png"
}

# The dialog's file-name field holds the keyboard: replace its text.
answer_dialog() {
  sleep 2
  xdotool key ctrl+a
  xdotool type --delay 30 "$1"
  sleep 0.5
  xdotool key Return
  sleep 2
}

echo "--- first start"
start || exit 1
# The menu bar's first row at the default scale: "Project", "Edit", "Info".
bar_y=$((wy + 12))
info_x=$((wx + 105))
xdotool mousemove "$info_x" "$bar_y" click 1
sleep 1
shot info-menu
xdotool keydown ctrl alt
sleep 1
shot info-menu-developer
xdotool keyup ctrl alt
key Escape
# The status icon follows the three menus.
xdotool mousemove $((wx + 150)) "$bar_y"
sleep 1.5
shot status-tooltip
xdotool mousemove $((wx + 640)) $((wy + 400))

key ctrl+g
check "Ctrl+G" 'said "(Test) Test message"'
key ctrl+shift+a
key ctrl+s
check "Ctrl+S" 'said "(Save) Save shortcut pressed"'
answer_dialog "$project/MyFlare"
wait_for "Project saved." 20
check "saved after asking for a place" 'said "(Saving Project) Project saved."'
check "MyFlare.json written" '[ -f "$project/MyFlare.json" ]'
check "4-space indent" '[ "$(sed -n 2p "$project/MyFlare.json" | cut -c1-5)" = "    \"" ]'
check "asset type" 'grep -qF "\"Asset Type\": \"Project\"" "$project/MyFlare.json"'
check "version" 'grep -qF "\"Version\": \"Alpha\"" "$project/MyFlare.json"'
check "keys sorted" 'grep -E "^    \"" "$project/MyFlare.json" | LC_ALL=C sort -c'
shot saved
cp "$project/MyFlare.json" "$work/first.json"
check "Ctrl+Shift+A turned Advanced Deflicker on" \
  'grep -A5 -F "\"Advanced Deflicker\"" "$work/first.json" | grep -qF "\"bool\": true"'

key ctrl+alt+s
check "Ctrl+Alt+S" 'said "(Save As) Save As shortcut pressed"'
sleep 1
shot save-as-dialog
key Escape
stop

echo "--- second start"
rm -f "$project/MyFlare.json.tmp"
start || exit 1
key ctrl+o
answer_dialog "$project/MyFlare.json"
shot opened
mv "$project/MyFlare.json" "$work/before-second-save.json"
key ctrl+s
wait_for "Project saved." 20
check "saved again without asking" '[ -f "$project/MyFlare.json" ]'
check "the opened project saves the same parameters" 'cmp -s "$work/first.json" "$project/MyFlare.json"'
stop

echo "$failures failed checks"
[ $failures = 0 ]
