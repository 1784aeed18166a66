#!/bin/sh
# Makes the generated files of the fixture books (small media, data files, a bundle and the
# broken index files). Authoring only: the results are committed, the build just copies them.
#   tests/books/make-fixtures.sh BUILD_DIR     (BUILD_DIR holds tools/bookc)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: make-fixtures.sh BUILD_DIR}
bookc="$build/tools/bookc"
[ -x "$bookc" ] || { echo "no bookc in $build/tools" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# --- assets: one of every kind ---------------------------------------------------------
a="$here/assets/files"
mkdir -p "$a"
convert -size 8x8 xc:'#3080ff' -strip "$a/shared.png"
convert -size 8x4 gradient:'#ffcc00-#ff6600' -strip -quality 80 "$a/photo.jpg"
convert -size 4x4 xc:'#40c040' -define webp:lossless=true "$a/story-atlas.webp"
sox -n -r 22050 -c 1 -b 16 "$a/chime.wav" synth 0.1 sine 880 vol 0.5
sox -n -r 22050 -c 1 "$a/song.ogg" synth 0.2 sine 440 vol 0.5
sox -n -r 48000 -c 1 -b 16 "$tmp/voice.wav" synth 0.3 sine 330 vol 0.5
opusenc --quiet --bitrate 16 "$tmp/voice.wav" "$a/page-audio.opus"
sox -n -r 22050 -c 1 -b 16 "$a/both.wav" synth 0.1 sine 660 vol 0.5
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=550:duration=0.1" -ac 1 -ar 22050 \
  -codec:a libmp3lame -b:a 32k "$a/both.mp3"
"$bookc" -o "$a/facts.bor" "$here/assets/facts.json"
"$bookc" --lzf -o "$a/table.borlzf" "$here/assets/table.json"

# The bundle: our own zip with members under assets/files/.
mkdir -p "$tmp/bundle/assets/files"
convert -size 4x4 xc:'#ffff00' -strip "$tmp/bundle/assets/files/star.png"
sox -n -r 22050 -c 1 -b 16 "$tmp/bundle/assets/files/bell.wav" synth 0.05 sine 1200 vol 0.5
"$bookc" -o "$tmp/bundle/assets/files/more.bor" "$here/assets/more.json"
rm -f "$a/extras.bundle"
(cd "$tmp/bundle" && zip -q -X -r "$a/extras.bundle" assets)

# --- missing-files: only here.png exists -----------------------------------------------
convert -size 2x2 xc:'#ff0000' -strip "$here/missing-files/files/here.png"

# --- hostile-paths: the one safe file ----------------------------------------------------
convert -size 2x2 xc:'#00ff00' -strip "$here/hostile-paths/files/safe.png"

# --- truncated-index: a valid index cut in the middle -----------------------------------
"$bookc" -o "$tmp/full.data" "$here/minimal/book.json"
size=$(wc -c < "$tmp/full.data")
head -c $((size / 2)) "$tmp/full.data" > "$here/truncated-index/files/out.data"

# --- corrupt-lzf: a back reference before the start of the stream -----------------------
printf '\001AB\340\377\377' > "$here/corrupt-lzf/files/out.datalzf"

echo "fixture files written"
