#!/usr/bin/env bash
# The packaged book's HUD drawer through the program's own scripted input: "Read myself" on the
# cover, a tap on the drawer's tab, a tap on the third thumbnail, and the run ends on page 3.
# The same taps with the drawer left shut stay on page 1: it is the thumbnail that turns.
set -euo pipefail
# These runs open the book; the first start's consent prompt is not what they test.
export PICTUREBOOK_ACCEPT_PRIVACY=1
picturebook=$1
assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

width=1024 height=768
# Screenshot pixels (x right, y down) of a world point under a camera that shows `units` of
# height, centred on the screen.
pixel() {
  awk -v w="$width" -v h="$height" -v wx="$1" -v wy="$2" -v u="$3" \
    'BEGIN { s = h / u; printf "%d %d\n", w / 2 + wx * s, h / 2 - wy * s }'
}
hud_units=$(awk 'BEGIN { print 14.5 * 2 }')
# "Read myself": world (2.8, -3.1) under the page camera (zoom 0.31 of 14.5 half-height units).
read -r rx ry < <(pixel 2.8 -3.1 "$(awk 'BEGIN { print 14.5 * 2 * 0.31 }')")
# The drawer's tab: mid-screen, just above the lower edge, the only part showing while shut.
tx=$((width / 2)) ty=$((height - height * 4 / 100))
# The third thumbnail of the open drawer: the strip starts at the left screen edge (26 units
# left of the middle on a 16:9 screen, anchored 26 * (1 - aspect / (16 / 9)) units further in),
# its first thumbnail 6.4 units in, then one each 11.6 units; open, the strip's middle is 10.5
# units below the screen's middle.
third_x=$(awk -v w="$width" -v h="$height" 'BEGIN { a = w / h; print -26 + 26 * (1 - a / (16 / 9)) + 6.4 + 2 * 11.6 }')
read -r px py < <(pixel "$third_x" -10.5 "$hud_units")

# The report tells the page a run opens with, which is where the run before it ended.
ends_on() {
  rm -rf "$work/data" "$work/cache"
  "$picturebook" --assets "$assets" --null-renderer --size "${width}x${height}" --script "$1" --frames 700 \
    >"$work/out" 2>"$work/err" || { echo "exit status $?"; cat "$work/err"; exit 1; }
  "$picturebook" --assets "$assets" --null-renderer --report --frames 5 2>"$work/err" | grep '^Showing: '
}

printf 'frame 30 tap %d %d\nframe 200 tap %d %d\nframe 300 tap %d %d\n' "$rx" "$ry" "$tx" "$ty" "$px" "$py" >"$work/open.txt"
shown=$(ends_on "$work/open.txt")
grep -q '^Showing: Page 3 ' <<<"$shown" || { echo "the third thumbnail did not open page 3: $shown"; exit 1; }

# The tab dragged up by a finger (the drawer slides 8 units: more than half of that lets it
# snap open) instead of tapped.
drag_to=$((ty - height * 6 / 29))
printf 'frame 30 tap %d %d\nframe 200 drag %d %d %d %d 20\nframe 300 tap %d %d\n' \
  "$rx" "$ry" "$tx" "$ty" "$tx" "$drag_to" "$px" "$py" >"$work/drag.txt"
shown=$(ends_on "$work/drag.txt")
grep -q '^Showing: Page 3 ' <<<"$shown" || { echo "the drawer dragged open did not open page 3: $shown"; exit 1; }

# A drag that lifts the tab only a little lets the drawer fall shut again: the tap then misses.
printf 'frame 30 tap %d %d\nframe 200 drag %d %d %d %d 20\nframe 300 tap %d %d\n' \
  "$rx" "$ry" "$tx" "$ty" "$tx" "$((ty - height * 2 / 29))" "$px" "$py" >"$work/short.txt"
shown=$(ends_on "$work/short.txt")
grep -q '^Showing: Page 1 ' <<<"$shown" || { echo "a short drag left the drawer open: $shown"; exit 1; }

printf 'frame 30 tap %d %d\nframe 300 tap %d %d\n' "$rx" "$ry" "$px" "$py" >"$work/shut.txt"
shown=$(ends_on "$work/shut.txt")
grep -q '^Showing: Page 1 ' <<<"$shown" || { echo "with the drawer shut the run did not stay on page 1: $shown"; exit 1; }
echo "the drawer opens on a tap or a drag and its third thumbnail opens page 3"
