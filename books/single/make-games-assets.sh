#!/bin/sh
# Makes the pictures of the games page of "Nori's Windy Day" (the playroom and its four game
# buttons) into books/single/files. Authoring only (ImageMagick); the results are committed.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out="$here/files"
font="$here/../../resources/fonts/DejaVuSans.ttf"
mkdir -p "$out"

# The playroom: a warm wall, a wooden floor, a window onto the sea and a shelf of toys.
convert -size 640x360 gradient:'#fff1d6'-'#ffd9a8' \
  -draw "fill #b77b45 stroke none rectangle 0,290 640,360 fill #9a6636 rectangle 0,290 640,296" \
  -draw "fill #8fd3ff stroke #7a4a22 stroke-width 8 rectangle 470,40 600,150" \
  -draw "fill #2f7fc8 stroke none rectangle 474,118 596,146 stroke #7a4a22 stroke-width 4 line 535,40 535,150" \
  -draw "fill #9a6636 stroke none rectangle 40,120 200,130" \
  -draw "fill #ff5a5a circle 70,105 70,90 fill #4caf50 rectangle 100,92 130,120 fill #ffd23c polygon 150,120 165,88 180,120" \
  -strip "$out/games.png"

label_button() {
  convert -size 288x96 xc:none -draw "fill $2 stroke $3 stroke-width 4 roundrectangle 6,6 282,90 40,40" \
    -font "$font" -pointsize 34 -fill white -gravity center -annotate +0+0 "$4" -strip "$out/$1.png"
}
label_button button-memory '#ff7b39' '#8a3a10' 'Memory'
label_button button-tiles '#4a90d9' '#24496e' 'Pipes'
label_button button-jigsaw '#4caf50' '#2e6b31' 'Jigsaw'
label_button button-maze '#9c5bd0' '#522a75' 'Maze'

# The HUD's buttons of the four games (shown on the page that opens them): a round badge with the
# game's first letter. Each picture is a 2 x 2 sheet: the top row as the button stands and held
# down, the bottom row the same once the game was won (a check mark on a golden ring).
badge() {
  name=$1 fill=$2 ring=$3 letter=$4
  # cell FILE FILL RING RING-WIDTH LETTER-COLOUR [tick]
  cell() {
    convert -size 128x128 xc:none -draw "fill $2 stroke $3 stroke-width $4 circle 64,64 64,8" \
      -font "$font" -pointsize 60 -fill "$5" -gravity center -annotate +0+2 "$letter" "$tmp/$1.png"
    if [ "${6:-}" = tick ]; then
      convert "$tmp/$1.png" -draw "fill none stroke white stroke-width 12 polyline 62,92 78,106 104,76" "$tmp/$1.png"
    fi
  }
  cell up "$fill" "$ring" 6 white
  cell down "$ring" "$ring" 6 '#dddddd'
  cell won "$fill" '#ffd23c' 10 white tick
  cell won-down "$ring" '#ffd23c' 10 '#dddddd' tick
  convert \( "$tmp/up.png" "$tmp/down.png" +append \) \( "$tmp/won.png" "$tmp/won-down.png" +append \) -append \
    -strip "$out/$name.png"
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
badge popup-memory '#ff7b39' '#8a3a10' 'M'
badge popup-pipes '#4a90d9' '#24496e' 'P'
badge popup-jigsaw '#4caf50' '#2e6b31' 'J'
badge popup-maze '#9c5bd0' '#522a75' 'Z'

# The page's thumbnail for the drawer: the playroom with its four buttons, made small.
args=""
for b in memory:230:150 tiles:410:150 jigsaw:230:230 maze:410:230; do
  name=${b%%:*} rest=${b#*:}
  x=${rest%%:*} y=${rest#*:}
  args="$args ( $out/button-$name.png -resize 144x48 ) -geometry +$((x - 72))+$((y - 24)) -composite"
done
# shellcheck disable=SC2086
convert "$out/games.png" $args -resize 256x144 -strip "$out/screen-21.png"
