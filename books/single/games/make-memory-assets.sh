#!/bin/sh
# Makes the pictures of the memory-card popup into books/single/files (ImageMagick): the
# background, the back of the cards and three card faces. Authoring only; the results are
# committed.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out="$here/../files"
mkdir -p "$out"

# The background: warm sand under a pale sky.
convert -size 640x360 gradient:'#e8f7ff'-'#f3d9a4' \
  -draw "fill #f0c878 stroke none rectangle 0,300 640,360" -strip -colors 32 "$out/memory-background.png"

# The back of every card: a blue frame with a shell pattern.
convert -size 150x200 xc:'#3a6fb0' \
  -draw "fill none stroke #e8f0ff stroke-width 6 roundrectangle 10,10 140,190 12,12" \
  -draw "fill #e8f0ff stroke none circle 75,100 75,70" \
  -draw "fill #3a6fb0 stroke none circle 75,100 75,84" \
  -strip -colors 16 "$out/memory-back.png"

# The faces: a sun, a starfish and a boat, each on white.
face() {
  name=$1 shape=$2
  convert -size 150x200 xc:white \
    -draw "fill none stroke #5a3a1a stroke-width 4 roundrectangle 6,6 144,194 12,12" \
    -draw "$shape" -strip -colors 16 "$out/$name.png"
}
face memory-card-1 "fill #ffd23c stroke #e8a020 stroke-width 4 circle 75,100 75,55"
face memory-card-2 "fill #ff7a4a stroke #b0401a stroke-width 3 polygon 75,45 88,85 130,86 96,110 108,150 75,126 42,150 54,110 20,86 62,85"
face memory-card-3 "fill #c0503a stroke #5a3a1a stroke-width 3 polygon 25,120 125,120 110,150 40,150 fill #fff6e0 polygon 78,50 78,115 120,115 stroke #5a3a1a stroke-width 4 line 75,45 75,120"
echo "memory pictures written"
