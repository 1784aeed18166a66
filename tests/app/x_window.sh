#!/usr/bin/env bash
# picturebook in a real window on a private X server (Xvfb): the cover's "Read to me" and the
# HUD's next button are clicked, the window shows the page; a close request from the window
# manager ends the run with status 0 and the page kept; the next run opens there; a window
# destroyed from outside, or a connection to the server that breaks, ends a run with status 1,
# one line saying so and no crash. Skipped (77) when Xvfb is not installed.
set -euo pipefail
# These runs open the book; the first start's consent prompt is not what they test.
export PICTUREBOOK_ACCEPT_PRIVACY=1
picturebook=$1
assets=$2
bookdump=$3
close_request=$4

command -v Xvfb >/dev/null || { echo "Xvfb is not installed"; exit 77; }
for tool in xdotool xwd convert compare; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps installs it)"; exit 1; }
done

work=$(mktemp -d)
xvfb=
pid=
cleanup() {
  if [[ -n $pid ]]; then kill -KILL "$pid" 2>/dev/null || true; fi
  if [[ -n $xvfb ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "$1"
  shift
  printf '%s\n' "$@"
  exit 1
}

# Polls a check every 0.1 s, at most `tenths` times.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; ++i)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The server picks a free display and writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
has_display() { [[ -s $work/display ]]; }
wait_for 100 has_display || fail "Xvfb did not start" "$(cat "$work/xvfb.log")"
export DISPLAY=:$(head -n 1 "$work/display")
# The number comes once the server listens; a busy machine can still refuse the first
# connections for a moment, so the runs wait until a client gets through.
takes_clients() { xdotool getdisplaygeometry >/dev/null 2>&1; }
wait_for 100 takes_clients || fail "Xvfb takes no clients" "$(cat "$work/xvfb.log")"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
prefs=$XDG_DATA_HOME/picturebook/prefs-user-book-prefs.txt

saved_page() {
  [[ -f $prefs ]] || return 0
  "$bookdump" --binmsg "$prefs" 2>/dev/null | sed -n 's/^ *"current-page-index": \(-\{0,1\}[0-9]*\).*/\1/p' | head -n 1
}
alive() { kill -0 "$pid" 2>/dev/null; }
ended() { ! alive; }

# Starts a windowed run and waits for its window (shown with the first frame drawn).
window=
start() {
  "$picturebook" --assets "$assets" --report >"$work/out" 2>"$work/err" &
  pid=$!
  found() { window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1); [[ -n $window ]]; }
  wait_for 300 found || fail "no window appeared" "$(cat "$work/err")"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  width=$WIDTH
  height=$HEIGHT
}

# Waits for the run to end; its exit status goes to `status`.
wait_for_end() {
  wait_for 300 ended || fail "the run did not end within 30 s" "$(cat "$work/err")"
  status=0
  wait "$pid" || status=$?
  pid=
}

no_crash() {
  if grep -Ei 'sanitizer|segmentation|core dumped|X Error|XIO|fatal IO|\[Exception\]' "$work/err"; then
    fail "$1: the run ended badly" "$(cat "$work/err")"
  fi
}

# Clicks at world point (x, y) of a camera that shows `units` of height, centred.
click_world() {
  local x y
  read -r x y < <(awk -v w="$width" -v h="$height" -v wx="$1" -v wy="$2" -v u="$3" \
    'BEGIN { s = h / u; printf "%d %d\n", w / 2 + wx * s, h / 2 - wy * s }')
  xdotool mousemove --window "$window" "$x" "$y" click 1
}
# The cover's "Read to me": world (-2.8, -3.1) under the page camera (9 units of height).
click_read_to_me() { click_world -2.8 -3.1 9; }
# The HUD's next button: world (23.2, -11.6) under the HUD camera (zoom 1: 9 / 0.31 units of
# height), anchored to the right edge: drawn 26 * (1 - aspect / (16 / 9)) units further in.
click_next() {
  local x
  x=$(awk -v w="$width" -v h="$height" 'BEGIN { a = w / h; if (a < 1) a = 1 / a; print 23.2 - 26 * (1 - a / (16 / 9)) }')
  click_world "$x" -11.6 "$(awk 'BEGIN { print 9 / 0.31 }')"
}

# Clicks until the page index is saved: buttons take no clicks while the book loads or a page
# switch fades, so each click waits for a drawn page and then long enough for a switch to end.
turn_to() {
  local index=$1 click=$2
  at_index() { [[ $(saved_page) == "$index" ]]; }
  for ((try = 0; try < 4; ++try)); do
    wait_for 300 drawn before || fail "the window shows no page before a click" "$(cat "$work/err")"
    "$click"
    wait_for 100 at_index && return 0
    alive || break
  done
  fail "clicking did not get to page index $index (saved: $(saved_page))" "$(cat "$work/err")"
}

shot() { xwd -silent -id "$window" | convert xwd:- "$1"; }
brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }
# A drawn page: bright on the whole (the sample book's pictures are), with something on it.
drawn() {
  shot "$work/$1.png" &&
    awk -v m="$(brightness "$work/$1.png")" -v s="$(convert "$work/$1.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)" \
      'BEGIN { exit !(m > 0.4 && s > 0.05) }'
}

# 1. The cover, two clicks, the page shown, and a close request.
start
wait_for 300 drawn cover || fail "the window shows no cover (brightness $(brightness "$work/cover.png"))" "$(cat "$work/err")"
turn_to 0 click_read_to_me
turn_to 1 click_next
wait_for 300 drawn page || fail "the window shows no page (brightness $(brightness "$work/page.png"))" "$(cat "$work/err")"
# compare's status tells whether the pictures differ; the measure is what counts here.
difference=$({ compare -metric RMSE "$work/cover.png" "$work/page.png" null: 2>&1 || true; } | sed -n 's/.*(\(.*\)).*/\1/p')
awk -v d="$difference" 'BEGIN { exit !(d > 0.05) }' || fail "the window still shows the cover after the page turns (difference $difference)"
"$close_request" "$window" || fail "the close request could not be sent"
wait_for_end
[[ $status == 0 ]] || fail "closed by the window manager: exit status $status, not 0" "$(cat "$work/err")"
no_crash "closed by the window manager"
[[ $(saved_page) == 1 ]] || fail "closed by the window manager: saved page index $(saved_page), not 1"

# 2. Started again it opens that page; then the window goes away from outside, two ways:
# destroyed (the connection lives on), or its client killed (the connection breaks).
cases=("windowclose the window was destroyed from outside"
       "windowkill the connection to the display server was lost")
for c in "${cases[@]}"; do
  read -r how message <<<"$c"
  start
  opened() { grep -q '^Showing: ' "$work/out"; }
  wait_for 300 opened || fail "$how: the book did not open" "$(cat "$work/err")"
  grep -q '^Showing: Page 2 ' "$work/out" || fail "$how: the run did not open page 2:" "$(cat "$work/out")"
  xdotool "$how" "$window"
  wait_for_end
  [[ $status == 1 ]] || fail "$how: exit status $status, not 1" "$(cat "$work/err")"
  no_crash "$how"
  lines=$(grep -c -F "$message" "$work/err" || true)
  [[ $lines == 1 ]] || fail "$how: $lines lines saying \"$message\", not 1" "$(cat "$work/err")"
  [[ $(saved_page) == 1 ]] || fail "$how: saved page index $(saved_page), not 1"
done
echo "the window shows the book, closes cleanly and a lost display ends the run cleanly"
