#!/usr/bin/env bash
# A start on a fresh machine prints only our own log lines: no sound device (SDL_AUDIODRIVER
# unset, so the real outputs are tried), the GL driver starting on a cache folder that does not
# exist yet, and no book summary unless asked for.
set -euo pipefail
# These runs open the book; the first start's consent prompt is not what they test.
export PICTUREBOOK_ACCEPT_PRIVACY=1
picturebook=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/fresh/cache
export SDL_VIDEODRIVER=offscreen
unset SDL_AUDIODRIVER ALSOFT_LOGLEVEL

"$picturebook" --headless --frames 30 >"$work/out" 2>&1 || { echo "exit status $?:"; cat "$work/out"; exit 1; }
foreign=$(grep -vE '^\[(Debug|Info|Warning|Error|Exception)\] ' "$work/out" || true)
if [[ -n $foreign ]]; then
  echo "lines that our log did not write:"
  echo "$foreign"
  exit 1
fi
# The asset manager names every book-wide picture it starts loading as a warning, and the player
# names the language it asks the book's main menu for; neither is a fault.
if grep -E '^\[(Warning|Error|Exception)\]' "$work/out" | grep -v -e '^\[Warning\] Going to load:' -e '^\[Warning\] If after next scene switch the project reloads'; then
  echo "a start without a sound device is no fault:"
  cat "$work/out"
  exit 1
fi
if (($(grep -c 'sound' "$work/out" || true) > 1)); then
  echo "more than one line about sound:"
  cat "$work/out"
  exit 1
fi
[[ -d $XDG_CACHE_HOME/picturebook ]] || { echo "no cache folder was made"; exit 1; }
echo "a quiet start: $(wc -l <"$work/out") lines, all ours"
