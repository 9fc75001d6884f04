#!/usr/bin/env bash
# One start of the standalone program on a display nobody watches (run it
# under xvfb-run), driven as a person would with xdotool: it accepts the
# licence, continues a letter, dismisses every message box after printing
# its text, waits for the first composite, saves a screenshot of it, closes
# the window and exits with the program's status.
#
#   headless-start.sh <program> <screenshot.png> <close_window tool>
set -uo pipefail
program=$1
shot=$2
closer=$3
limit=${GLIMMERDROME_START_LIMIT:-900}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/stdout
err=$work/stderr
: > "$out"
: > "$err"

started=$(date +%s.%N)
"$program" > >(tee "$out") 2> >(tee "$err" >&2) &
pid=$!

said() { grep -qF -- "$1" "$out"; }
elapsed() { awk -v now="$(date +%s.%N)" -v start="$started" 'BEGIN { printf "%.1f", now - start }'; }
alive() { kill -0 "$pid" 2> /dev/null; }

main_window() { xdotool search --classname '^glimmerdrome-standalone$' 2> /dev/null | head -n 1; }
visible() { xdotool search --onlyvisible --classname '^glimmerdrome-standalone$' > /dev/null 2>&1; }

# Message boxes carry the program's title but are windows of their own,
# without a window class; their name is UTF-8 text, which xdotool's name
# search does not read, so they are found in the window tree.
boxes() {
  xwininfo -root -children 2> /dev/null \
    | awk '$2 == "\"Glimmerdrome" && $3 == "1.1.0\":" && $4 == "()" { print $1 }'
}

dismiss_boxes() {
  local box
  for box in $(boxes); do
    xwininfo -id "$box" 2> /dev/null | grep -q "Map State: IsViewable" || continue
    echo "headless start: message box: $(tail -n 1 "$err")"
    eval "$(xdotool getwindowgeometry --shell "$box")"
    # The box's one button is centred near its bottom edge.
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 22)) click 1
    sleep 0.5
    if xwininfo -id "$box" 2> /dev/null | grep -q "Map State: IsViewable"; then
      xdotool key --window "$box" Return
    fi
  done
}

# The screens of set-up are drawn at the default interface scale: the window
# padding is 12 pixels and a button 30 high.
click_accept() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 7 / 8 - 12 - 15)) click 1
}

click_continue() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  local w=$((WIDTH * 3 / 4)) h=$((HEIGHT * 3 / 4)) left=$((X + WIDTH / 8)) top=$((Y + HEIGHT / 8))
  local sw sh
  if [ $((w * 3)) -gt $((h * 4)) ]; then sh=$h; sw=$((h * 4 / 3)); else sw=$w; sh=$((w * 3 / 4)); fi
  local r=$((sh * 12 / 100))
  xdotool mousemove $((left + (w - sw) / 2 + sw - r)) $((top + (h - sh) / 2 + sh - r)) click 1
}

# Xvfb leaves the pointer at the screen's centre, over the output view, and
# the program follows the pointer only once its window has had a click: a
# click in the window's lower left corner, where nothing answers it, then
# the pointer to the screen corner farthest from the window's centre, off
# any window smaller than the screen.
move_pointer_off() {
  local X=0 Y=0 WIDTH=0 HEIGHT=0 width=0 height=0
  eval "$(xdotool getwindowgeometry --shell "$1" 2> /dev/null)"
  xdotool mousemove $((X + 4)) $((Y + HEIGHT - 5)) click 1
  sleep 0.5
  read -r width height < <(xdotool getdisplaygeometry)
  local x=0 y=0
  [ $((X + WIDTH / 2)) -lt $((width / 2)) ] && x=$((width - 1))
  [ $((Y + HEIGHT / 2)) -lt $((height / 2)) ] && y=$((height - 1))
  xdotool mousemove "$x" "$y"
}

# Once one of these is said, no screen of set-up waits for a click.
screens_done() {
  said "Letter read successfully!" || said "Letters are disabled!" || said "No letter today!" \
    || said "Letter already read!"
}

root=$(dirname "$(dirname "$program")")
marker=$root/config/EULA_accepted.txt

stage=setup
hidden_after_setup=0
while alive; do
  if [ "$(elapsed | cut -d. -f1)" -ge "$limit" ]; then
    echo "headless start: no composite after $limit s, stopping the program" >&2
    kill "$pid"
    break
  fi
  dismiss_boxes
  window=$(main_window)
  case $stage in
    setup)
      if said "Setup successful!"; then
        stage=composite
      elif [ -n "$window" ] && visible && ! screens_done; then
        # The licence comes first until its marker exists, then the letter.
        sleep 1
        if screens_done; then
          :
        elif [ ! -e "$marker" ]; then
          click_accept "$window"
        else
          click_continue "$window"
        fi
      fi
      ;;
    composite)
      # Set-up hides the window; the first interface frame, after the first
      # render, shows it again with the composite.
      if [ $hidden_after_setup = 0 ]; then
        visible || hidden_after_setup=1
      elif visible; then
        shown=$(elapsed)
        # No tooltip or magnifier in the screenshot.
        move_pointer_off "$window"
        sleep 2
        echo "headless start: first composite on screen after $shown s"
        import -window root "$shot" && echo "headless start: screenshot $shot"
        echo "headless start: mean brightness $(convert "$shot" -format '%[fx:mean]' info:)"
        "$closer" "$window"
        stage=closing
      fi
      ;;
  esac
  sleep 0.2
done
wait "$pid"
status=$?
echo "headless start: the program exited with status $status"
exit $status
