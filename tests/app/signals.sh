#!/usr/bin/env bash
# A run that ends by a signal keeps the page it was on. Killed outright right after a page turn
# it starts again on that page; asked to stop (SIGTERM, SIGINT) it ends as a closed window does,
# with status 0 and the page kept.
set -euo pipefail
# These runs open the book; the first start's consent prompt is not what they test.
export PICTUREBOOK_ACCEPT_PRIVACY=1
picturebook=$1
assets=$2
bookdump=$3
work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]]; then kill -KILL "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
prefs=$XDG_DATA_HOME/picturebook/prefs-user-book-prefs.txt
# Two page turns, then frames for far longer than any wait below.
printf 'frame 30 next\nframe 600 next\n' >"$work/turn.txt"

fail() {
  echo "$1"
  shift
  printf '%s\n' "$@"
  exit 1
}

# The page index the book store holds, or nothing.
saved_page() {
  [[ -f $prefs ]] || return 0
  "$bookdump" --binmsg "$prefs" 2>/dev/null | sed -n 's/^ *"current-page-index": \(-\{0,1\}[0-9]*\).*/\1/p' | head -n 1
}

# Polls `check` every 0.1 s for at most `tenths` tries while the run is alive.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; ++i)); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || { "$@"; return; }
    sleep 0.1
  done
  return 1
}
page_two_saved() { [[ $(saved_page) == 1 ]]; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

# signal, the status the run ends with
cases=("KILL 137" "TERM 0" "INT 0")
for c in "${cases[@]}"; do
  read -r sig want <<<"$c"
  rm -rf "$XDG_DATA_HOME"
  # A background job starts with SIGINT ignored, which the program leaves alone: restore it.
  env --default-signal=INT "$picturebook" --assets "$assets" --null-renderer --script "$work/turn.txt" \
    --frames 10000000 >"$work/out" 2>"$work/err" &
  pid=$!
  wait_for 600 page_two_saved || fail "SIG$sig: page 2 was not saved after the page turns" "$(cat "$work/err")"
  kill "-$sig" "$pid"
  if ! wait_for 300 ended; then
    fail "SIG$sig: the run did not end within 30 s" "$(cat "$work/err")"
  fi
  status=0
  wait "$pid" || status=$?
  pid=
  [[ $status == "$want" ]] || fail "SIG$sig: exit status $status, not $want" "$(cat "$work/err")"
  if grep -Ei 'sanitizer|segmentation|core dumped|\[Exception\]' "$work/err"; then fail "SIG$sig: the run ended badly" "$(cat "$work/err")"; fi

  again=$("$picturebook" --assets "$assets" --null-renderer --report --frames 10 2>"$work/err") ||
    fail "SIG$sig: the next run failed" "$(cat "$work/err")"
  grep -q '^Showing: Page 2 ' <<<"$again" || fail "SIG$sig: the next run did not open page 2:" "$again"
done
echo "the page is kept when a run is killed or asked to stop"
