#!/bin/sh
# Makes the picture of the tile-rotation popup into books/single/files (ImageMagick). Authoring
# only; the result is committed. The picture has a clear up and down (sky, sun, boat, sea), so
# that a turned tile shows.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out="$here/../files"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert -size 480x360 gradient:'#8fd3ff'-'#e8f7ff' "$tmp/sky.png"
convert "$tmp/sky.png" \
  -draw "fill #ffd23c stroke #e8a020 stroke-width 4 circle 390,80 390,40" \
  -draw "fill white stroke none circle 80,70 80,48 circle 120,60 120,34 circle 160,72 160,52" \
  -draw "fill #2f7fc8 stroke none rectangle 0,250 480,360 fill #5aa3e0 rectangle 0,250 480,262" \
  -draw "fill #c0503a stroke #5a3a1a stroke-width 3 polygon 150,240 330,240 300,280 180,280" \
  -draw "fill #fff6e0 stroke #5a3a1a stroke-width 3 polygon 240,110 240,232 320,232" \
  -draw "stroke #5a3a1a stroke-width 4 line 236,100 236,240" \
  -draw "fill #ff5a5a stroke none polygon 236,100 200,112 236,124" \
  -strip -colors 64 "$out/pipe-picture.png"
echo "pipe-picture.png written"
