#!/bin/sh
# Makes the pictures of the colouring page of "Nori's Windy Day" into books/single/files: the
# page's paper, the palette's paint pots, a flower to fill and a kite to paint with a finger, and
# the page's thumbnail. Authoring only (ImageMagick); the results are committed. The pictures to
# colour are white inside dark lines, clear outside, so only their inside takes the colour.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out="$here/files"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

ink='#2c2c46'

convert -size 640x360 gradient:'#fff8e6'-'#f3e2c0' \
  -draw "fill #e9d3a8 stroke none rectangle 0,330 640,360" -strip "$out/colouring.png"

# A flower of five petals round a middle, 256 x 256.
convert -size 256x256 xc:none \
  -draw "fill white stroke $ink stroke-width 6 \
         circle 128,62 128,18 circle 191,108 191,64 circle 167,182 167,138 circle 89,182 89,138 circle 65,108 65,64 \
         circle 128,128 128,92" -strip "$out/colour-flower.png"

# A kite with a bow on its tail, 512 x 384.
convert -size 512x384 xc:none \
  -draw "fill white stroke $ink stroke-width 8 polygon 256,20 400,170 256,364 112,170" \
  -draw "fill none stroke $ink stroke-width 5 line 256,20 256,364 line 112,170 400,170" -strip "$out/colour-kite.png"

pot() { convert -size 64x64 xc:none -draw "fill $1 stroke $ink stroke-width 4 circle 32,32 32,5" -strip "$out/$2.png"; }
pot '#e8453c' paint-red
pot '#ffd23c' paint-yellow
pot '#4caf50' paint-green
pot '#3d7be0' paint-blue

# The thumbnail: the page as it opens on a 1280 x 720 screen, made 256 x 144.
convert "$out/colouring.png" -resize 1280x720! \
  \( "$out/colour-flower.png" -resize 288x288 \) -geometry +216+216 -composite \
  \( "$out/colour-kite.png" -resize 384x288 \) -geometry +688+216 -composite \
  \( "$out/paint-red.png" -resize 64x64 \) -geometry +440+88 -composite \
  \( "$out/paint-yellow.png" -resize 64x64 \) -geometry +552+88 -composite \
  \( "$out/paint-green.png" -resize 64x64 \) -geometry +664+88 -composite \
  \( "$out/paint-blue.png" -resize 64x64 \) -geometry +776+88 -composite \
  -resize 256x144 -strip "$out/screen-20.png"

echo "colouring pictures written to $out"
