#!/usr/bin/env bash
# picturebook --developer starts headless on the book makers' scene, which lists the books of
# the assets folder and opens none of them by itself; the build server comes from the
# environment or the command line and is checked.
set -euo pipefail
picturebook=$1
assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

fail() { echo "$1"; cat "$work/out" 2>/dev/null || true; exit 1; }

"$picturebook" --help >"$work/out" 2>&1 || fail "--help failed"
grep -q -- '--developer' "$work/out" || fail "--help does not name --developer"
grep -q -- '--build-server URL' "$work/out" || fail "--help does not name --build-server"
grep -q 'PICTUREBOOK_BUILD_SERVER' "$work/out" || fail "--help does not name PICTUREBOOK_BUILD_SERVER"

PICTUREBOOK_BUILD_SERVER=http://127.0.0.1:9 "$picturebook" --developer --headless --frames 20 --assets "$assets" \
  --screenshot "$work/dev.png" >"$work/out" 2>&1 || fail "exit status $?"
listed=$(grep 'developer scene' "$work/out" || true)
grep -qx "picturebook: developer scene: 2 books in $assets: flip, out" "$work/out" || fail "the books are not listed"
grep -qx 'picturebook: build server: http://127.0.0.1:9' "$work/out" || fail "the build server is not taken"
[[ -s $work/dev.png ]] || fail "no screenshot"
# Nothing is opened until asked: the player's reading state of the packaged book stays unwritten.
[[ ! -e $XDG_DATA_HOME/picturebook/prefs-defaults.txt ]] || fail "a book state was written without a book"

"$picturebook" --developer --headless --frames 5 --assets "$assets" --build-server http://127.0.0.1:9/x \
  >"$work/out" 2>&1 || fail "exit status $? with --build-server"
grep -qx 'picturebook: build server: http://127.0.0.1:9/x' "$work/out" || fail "--build-server is not taken"

for bad in ftp://host http://host/ "http://a b"; do
  if "$picturebook" --developer --build-server "$bad" --frames 1 >"$work/out" 2>&1; then
    fail "--build-server $bad was taken"
  fi
  grep -q -- '--build-server needs an http or https address' "$work/out" || fail "no reason for $bad"
done
if PICTUREBOOK_BUILD_SERVER=nothing "$picturebook" --developer --frames 1 >"$work/out" 2>&1; then
  fail "PICTUREBOOK_BUILD_SERVER=nothing was taken"
fi
echo "the developer scene starts: $listed"
