#!/bin/sh
# Makes the sample book's jigsaw: the picture (files/jigsaw-picture.png) and, cut from it by
# make-jigsaw.py, the template and atlas of the jigsaw type "meadow" (files/jigsaw/meadow/).
# Authoring only (ImageMagick, and the project's bookc: build it first, or give its path in
# BOOKC); the results are committed.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
files="$here/../files"
repo="$here/../../.."
mkdir -p "$files"

W=512
H=384

# A meadow under the sky: a sun, a hill, a tree and a red flower, big shapes a child can match.
convert -size ${W}x${H} gradient:'#8fd3ff'-'#e8f7ff' \
  -draw "fill #ffd23c stroke none circle 420,70 420,30" \
  -draw "fill #5cb85c stroke none ellipse 160,390 330,170 0,360" \
  -draw "fill #3f9e4a stroke none ellipse 440,400 220,120 0,360" \
  -draw "fill #7a4a22 stroke none rectangle 92,170 112,290" \
  -draw "fill #2e7d32 stroke none circle 102,150 102,95" \
  -draw "fill #e53935 stroke none circle 330,250 330,232 fill #ffd23c circle 330,250 330,243" \
  -draw "stroke #2e7d32 stroke-width 4 line 330,268 330,320" \
  -strip -define png:compression-level=9 "$files/jigsaw-picture.png"

BOOKC=${BOOKC:-"$repo/build/default/tools/bookc"} \
  python3 "$here/make-jigsaw.py" "$files/jigsaw-picture.png" meadow 4 2 "$files"
