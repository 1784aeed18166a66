#!/usr/bin/env bash
# picturebook --check and bookc --check: the sample books pass, fixtures and a faulty source fail
# with their findings, and a checked folder is left as it was.
#   check.sh PICTUREBOOK BOOKC BUILD_DIR SOURCE_DIR
set -euo pipefail
picturebook=$1
bookc=$2
build=$3
source=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
failed=0

# expect STATUS LINE COMMAND...: the command exits with STATUS and prints LINE on stdout
# (a regular expression when match=E).
expect() {
  local status=$1 line=$2
  shift 2
  local got=0
  "$@" >"$work/out" 2>"$work/err" || got=$?
  if [[ $got != "$status" ]]; then
    echo "FAIL: $* exited $got, not $status"; cat "$work/out"; failed=1
  elif ! grep -qx${match:-F} -- "$line" "$work/out"; then
    echo "FAIL: $* did not print: $line"; cat "$work/out"; failed=1
  fi
}

# The sample books may carry warnings (keys nobody reads), never an error.
match=E expect 0 "0 errors, [0-9]+ warnings?" "$picturebook" --check "$build/assets/out"
match=E expect 0 "0 errors, [0-9]+ warnings?" "$picturebook" --check "$build/assets/flip"
expect 0 "0 errors, 0 warnings" "$picturebook" --check "$build/tests/books/assets"
expect 1 'error: files[1]: "ghost.png" is not in the book folder' \
  "$picturebook" --check "$build/tests/books/missing-files"
expect 1 'error: scenes[2] "Page A" / actions[1] / type: unknown action text "NoSuchAction"' \
  "$picturebook" --check "$build/tests/books/minimal"
expect 1 'error: (book): cannot be opened: InvalidProject (the book has no page)' \
  "$picturebook" --check "$build/tests/books/no-pages"
expect 1 'error: (book): cannot be opened: UnsupportedVersion (the book'"'"'s converter_version is not 0, 1 or 2)' \
  "$picturebook" --check "$build/tests/books/version-3"
expect 1 'error: files[1]: "../outside.png" is not a plain name inside the book folder' \
  "$picturebook" --check "$build/tests/books/hostile-paths"
expect 1 'error: groups.../evil: "../evil.bundle" is not a plain name inside the book folder' \
  "$picturebook" --check "$build/tests/books/hostile-paths"

# A source with a text where a number belongs, checked by bookc and, compiled, by picturebook.
mkdir -p "$work/src/files" "$work/book"
cat >"$work/src/book.json" <<'JSON'
{"converter_version": 2, "uuid": "check-script", "files": ["kite.png"],
 "scenes": [{"id": 1, "name": "Page 1", "type": "scene2d",
   "nodes": [{"id": 2, "name": "Kite",
     "components": {"ui_text": {"content": {"default": "Hi"}, "font_size": "12"}}}]}]}
JSON
printf 'x' >"$work/src/files/kite.png"
line='error: scenes[0] "Page 1" / nodes[0] "Kite" / components.ui_text.font_size: expected a number, found text "12"'
expect 1 "$line" env PICTUREBOOK="$picturebook" "$bookc" --check "$work/src/book.json"
"$bookc" -o "$work/book/out.data" "$work/src/book.json"
cp "$work/src/files/kite.png" "$work/book/"
before=$(cd "$work" && find book src -type f -exec sha256sum {} + | sort)
expect 1 "$line" "$picturebook" --check "$work/book"
after=$(cd "$work" && find book src -type f -exec sha256sum {} + | sort)
if [[ $before != "$after" ]]; then
  echo "FAIL: the check changed the book folder"; diff <(echo "$before") <(echo "$after") || true; failed=1
fi
# bookc --check writes no index of its own, and with -o only after a check without errors.
expect 1 "$line" env PICTUREBOOK="$picturebook" "$bookc" --check -o "$work/faulty.data" "$work/src/book.json"
if [[ -e "$work/src/out.data" || -e "$work/faulty.data" ]]; then echo "FAIL: bookc --check wrote an index"; failed=1; fi

# The packaged book's source passes as its compiled folder does.
match=E expect 0 "0 errors, [0-9]+ warnings?" env PICTUREBOOK="$picturebook" "$bookc" --check --lzf \
  -o "$work/single.datalzf" "$source/books/single/book.json"
if [[ ! -s "$work/single.datalzf" ]]; then echo "FAIL: bookc --check -o did not write a book that passed"; failed=1; fi
exit $failed
