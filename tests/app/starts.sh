#!/usr/bin/env bash
# picturebook finds the packaged book with no folder given: installed (bin/ beside
# share/picturebook), straight from the build tree (app/ beside assets/), and when neither is
# there it names the folders it looked in.
set -euo pipefail
# These runs open the book; the first start's consent prompt is not what they test.
export PICTUREBOOK_ACCEPT_PRIVACY=1
cmake=$1
build=$2
picturebook=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset PICTUREBOOK_ASSETS PICTUREBOOK_RESOURCES

fail() {
  echo "$1"
  shift
  printf '%s\n' "$@"
  exit 1
}

# Runs a start that must open the cover without a single error line.
opens() {
  local what=$1
  shift
  local out err
  out=$("$@" --null-renderer --frames 5 --report 2>"$work/err") || fail "$what: exit status $?" "$(cat "$work/err")"
  err=$(cat "$work/err")
  grep -q '^Showing: Cover (MainMenu)\.$' <<<"$out" || fail "$what did not open the cover:" "$out" "$err"
  # The asset manager names every book-wide picture it starts loading as a warning, and the player
  # names the language it asks the book's main menu for; neither is a fault.
  if grep -E '^\[(Warning|Error|Exception)\]' <<<"$err" | grep -v -e '^\[Warning\] Going to load:' -e '^\[Warning\] If after next scene switch the project reloads'; then
    fail "$what logged problems:" "$err"
  fi
}

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || fail "install failed:" "$(cat "$work/install.log")"
for f in bin/picturebook share/picturebook/out/out.datalzf share/picturebook/resources/fonts/DejaVuSans.ttf \
  share/picturebook/resources/shaders/engine/UI.shader share/picturebook/resources/localization/en.json; do
  [[ -e $prefix/$f ]] || fail "the install has no $f:" "$(find "$prefix" | sort)"
done
# Started from elsewhere, so that nothing is found through the working directory.
(cd "$work" && opens "the installed program" "$prefix/bin/picturebook")

(cd "$work" && opens "the build tree's program" "$picturebook")

# A copy of the program where neither folder exists.
mkdir -p "$work/lonely/bin"
cp "$picturebook" "$work/lonely/bin/picturebook"
status=0
"$work/lonely/bin/picturebook" --null-renderer --frames 5 >"$work/out" 2>"$work/err" || status=$?
err=$(cat "$work/err")
((status != 0)) || fail "a start without the packaged book succeeded:" "$err"
grep -qF "$work/lonely/share/picturebook" <<<"$err" && grep -qF "$work/lonely/assets" <<<"$err" ||
  fail "the error does not name the folders tried:" "$err"
echo "installed and build-tree starts open the book"
