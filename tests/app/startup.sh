#!/usr/bin/env bash
# The packaged book's start: the first start waits for the privacy consent, --accept-privacy
# gives it and the book opens, a later start opens the book without asking; Escape walks back
# from a page to the cover, shows the exit popup there, and its Leave button ends the run with
# the reading state saved.
set -euo pipefail
picturebook=$1
assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset PICTUREBOOK_ACCEPT_PRIVACY PICTUREBOOK_STORE PICTUREBOOK_ANALYTICS
run() {  # run DATA-DIR ARGS...
    local data=$1; shift
    XDG_DATA_HOME=$data XDG_CACHE_HOME=$work/cache timeout 120 "$picturebook" --assets "$assets" "$@" 2>"$work/stderr" ||
        { echo "picturebook failed:"; cat "$work/stderr"; exit 1; }
}

first=$(run "$work/a" --null-renderer --report --frames 20)
grep -q "waiting for the consent to the privacy policy" <<<"$first" || { echo "no consent prompt: $first"; exit 1; }
if grep -q "^Showing:" <<<"$first"; then echo "the book opened before consent"; exit 1; fi
# Still no consent: the prompt comes again.
again=$(run "$work/a" --null-renderer --report --frames 20)
grep -q "waiting for the consent" <<<"$again" || { echo "the prompt did not come back: $again"; exit 1; }

given=$(run "$work/a" --null-renderer --report --frames 20 --accept-privacy)
grep -q "^Showing: Cover" <<<"$given" || { echo "the book did not open after consent: $given"; exit 1; }
later=$(run "$work/a" --null-renderer --report --frames 20)
if grep -q "waiting for the consent" <<<"$later"; then echo "asked again after consent"; exit 1; fi
grep -q "^Showing: Cover" <<<"$later" || { echo "the book did not open on a later start: $later"; exit 1; }

# Two pages on, Escape twice back to the cover, Escape for the exit popup, a tap on Leave.
cat >"$work/walk.txt" <<SCRIPT
frame 10 next
frame 100 next
frame 200 key escape
frame 300 key escape
frame 440 screenshot $work/cover.png
frame 460 key escape
frame 520 screenshot $work/popup.png
frame 540 tap 396 468
frame 700 screenshot $work/after.png
SCRIPT
run "$work/a" --headless --size 1024x768 --script "$work/walk.txt" >"$work/out"
[[ -f $work/cover.png && -f $work/popup.png ]] || { echo "the walk did not run:"; cat "$work/out"; exit 1; }
[[ ! -e $work/after.png ]] || { echo "Leave did not end the run"; exit 1; }
# The exit popup darkens the cover behind it: the two pictures differ.
cmp -s "$work/cover.png" "$work/popup.png" && { echo "Escape on the cover showed nothing"; exit 1; }
# The place kept is the page the walk last read (the first page), not the cover.
next=$(run "$work/a" --null-renderer --report --frames 5)
grep -q "^Showing: Page 1" <<<"$next" || { echo "the reading state was not kept: $next"; exit 1; }
echo "ok"
