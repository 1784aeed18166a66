#!/usr/bin/env bash
# picturebook keeps the packaged book's page between runs: turn two pages, quit, start again.
set -euo pipefail
# These runs open the book; the first start's consent prompt is not what they test.
export PICTUREBOOK_ACCEPT_PRIVACY=1
picturebook=$1
assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
printf 'frame 30 next\nframe 200 next\n' >"$work/turn.txt"

first=$("$picturebook" --assets "$assets" --null-renderer --report --script "$work/turn.txt" --frames 400 2>/dev/null)
grep -q '^Showing: Cover (MainMenu)\.$' <<<"$first" || { echo "first run did not open the cover:"; echo "$first"; exit 1; }

second=$("$picturebook" --assets "$assets" --null-renderer --report --frames 10 2>/dev/null)
grep -q '^Showing: Page 2 ' <<<"$second" || { echo "second run did not reopen page 2:"; echo "$second"; exit 1; }
echo "reading state kept between runs"
