#!/bin/sh
# Makes the pictures of the maze popup into books/single/files: the dunes board (drawn from the
# grid in maze.py), Nori and the kite. Authoring only (ImageMagick, python3); the results are
# committed.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out="$here/../files"
mkdir -p "$out"

CELL=32
W=$((16 * CELL))
H=$((12 * CELL))

convert -size ${W}x${H} xc:'#f3dfa8' \
  -draw "fill #d9b46a stroke #b8924a stroke-width 2 $(python3 "$here/maze.py" walls $CELL)" \
  -strip "$out/maze-dunes.png"

# Nori from above: a round face with a red cap.
convert -size 64x64 xc:none \
  -draw "fill #ffd9b0 stroke #5a3a1a stroke-width 3 circle 32,34 32,8" \
  -draw "fill #e8452c stroke none ellipse 32,20 22,12 180,360" \
  -draw "fill #28304a circle 24,36 24,32 circle 40,36 40,32" \
  -strip "$out/maze-nori.png"

# The kite, a diamond with its cross.
convert -size 64x64 xc:none \
  -draw "fill #ff7b39 stroke #5a3a1a stroke-width 3 polygon 32,4 56,28 32,60 8,28" \
  -draw "stroke #5a3a1a stroke-width 2 line 32,4 32,60 line 8,28 56,28" \
  -strip "$out/maze-kite.png"
