#!/bin/sh
# Makes the pictures and the narration of the packaged book "Nori's Windy Day" into
# books/single/files. Authoring only (ImageMagick, espeak-ng, sox, opusenc); the results are
# committed and the build copies them beside the compiled index.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out="$here/files"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

W=640
H=360

# A kite: a diamond with a cross and a tail of bows, drawn at (x, y) with size s.
kite() {
  x=$1 y=$2 s=$3 colour=$4
  echo "fill $colour stroke #5a3a1a stroke-width 3 polygon $x,$((y - s)) $((x + s * 7 / 10)),$y $x,$((y + s * 3 / 2)) $((x - s * 7 / 10)),$y \
        stroke #5a3a1a stroke-width 2 line $x,$((y - s)) $x,$((y + s * 3 / 2)) line $((x - s * 7 / 10)),$y $((x + s * 7 / 10)),$y \
        fill none stroke #5a3a1a stroke-width 2 bezier $x,$((y + s * 3 / 2)) $((x - s / 2)),$((y + s * 2)) $((x + s / 2)),$((y + s * 5 / 2)) $((x - s / 4)),$((y + s * 3)) \
        fill #ff5a5a stroke none circle $((x - s / 8)),$((y + s * 2)) $((x - s / 8 + 6)),$((y + s * 2)) \
        fill #ffd23c circle $((x + s / 10)),$((y + s * 5 / 2)) $((x + s / 10 + 6)),$((y + s * 5 / 2))"
}

cloud() {
  x=$1 y=$2
  echo "fill white stroke none circle $x,$y $((x + 28)),$y circle $((x + 34)),$((y - 12)) $((x + 60)),$((y - 12)) \
        circle $((x + 64)),$y $((x + 90)),$y roundrectangle $((x - 10)),$y $((x + 100)),$((y + 22)) 11,11"
}

sea() { echo "fill #2f7fc8 stroke none rectangle 0,$((H - 70)) $W,$H fill #5aa3e0 rectangle 0,$((H - 70)) $W,$((H - 60))"; }

sky() { convert -size ${W}x${H} gradient:"$1"-"$2" "$tmp/sky.png"; }

# Cover: the kite over the sea under a rising sun.
sky '#8fd3ff' '#e8f7ff'
convert "$tmp/sky.png" -draw "fill #ffd23c stroke none circle 520,90 520,40" -draw "$(sea)" \
  -draw "$(cloud 60 80)" -draw "$(cloud 300 60)" -draw "$(kite 320 150 60 '#ff7b39')" -strip "$out/cover.png"

# 1: the blue shed by the sea, Nori inside its open door.
sky '#a8ddff' '#f0faff'
convert "$tmp/sky.png" -draw "$(sea)" \
  -draw "fill #4a90d9 stroke #24496e stroke-width 3 rectangle 220,150 420,290" \
  -draw "fill #24496e stroke none polygon 200,150 320,80 440,150" \
  -draw "fill #1d3550 rectangle 280,200 360,290" \
  -draw "$(kite 320 215 30 '#ff7b39')" -draw "$(cloud 480 70)" -strip "$out/page1.png"

# 2: the wind at the door: swirls of air.
sky '#9ad6ff' '#eaf7ff'
convert "$tmp/sky.png" -draw "$(sea)" \
  -draw "fill #4a90d9 stroke #24496e stroke-width 3 rectangle 80,150 280,290" \
  -draw "fill #24496e stroke none polygon 60,150 180,80 300,150" \
  -draw "fill none stroke #ffffff stroke-width 6 bezier 330,140 400,100 460,180 540,130" \
  -draw "fill none stroke #ffffff stroke-width 6 bezier 340,200 420,160 480,240 580,190" \
  -draw "fill none stroke #ffffff stroke-width 4 bezier 360,250 430,220 500,280 600,240" -strip "$out/page2.png"

# 3: over the red roofs, past the gulls.
sky '#7fcbff' '#e0f4ff'
convert "$tmp/sky.png" \
  -draw "fill #d9534f stroke #7a2a28 stroke-width 2 polygon 0,300 60,250 120,300 polygon 110,300 180,240 250,300 polygon 240,300 300,260 360,300" \
  -draw "fill #f2e6d0 stroke none rectangle 0,300 $W,$H" \
  -draw "fill none stroke #333333 stroke-width 3 bezier 430,120 445,105 455,105 470,120 bezier 470,120 485,105 495,105 510,120" \
  -draw "fill none stroke #333333 stroke-width 3 bezier 500,170 512,158 520,158 532,170 bezier 532,170 544,158 552,158 564,170" \
  -draw "$(kite 280 120 45 '#ff7b39')" -strip "$out/page3.png"

# 4: up among the clouds.
sky '#5fb8ff' '#cdeeff'
convert "$tmp/sky.png" -draw "$(cloud 40 120)" -draw "$(cloud 250 240)" -draw "$(cloud 460 110)" \
  -draw "$(kite 330 110 40 '#ff7b39')" -draw "$(cloud 300 200)" -strip "$out/page4.png"

# 5: sunset, Nori back home asleep.
sky '#ff9a5a' '#ffe0b0'
convert "$tmp/sky.png" -draw "fill #ff5a3c stroke none circle 500,250 500,200" -draw "$(sea)" \
  -draw "fill #4a90d9 stroke #24496e stroke-width 3 rectangle 120,150 320,290" \
  -draw "fill #24496e stroke none polygon 100,150 220,80 340,150" \
  -draw "fill #1d3550 rectangle 180,200 260,290" -draw "$(kite 220 215 30 '#ff7b39')" \
  -draw "fill #fff3b0 stroke none circle 560,60 560,50 circle 420,40 420,34 circle 600,120 600,115" -strip "$out/page5.png"

# Buttons: round arrows and a start button.
convert -size 96x96 xc:none -draw "fill #ffd23c stroke #a0781a stroke-width 4 circle 48,48 48,6" \
  -draw "fill #5a3a1a stroke none polygon 36,26 70,48 36,70" -strip "$out/button-next.png"
convert "$out/button-next.png" -flop -strip "$out/button-previous.png"
convert -size 192x96 xc:none -draw "fill #ff7b39 stroke #8a3a10 stroke-width 4 roundrectangle 6,6 186,90 40,40" \
  -draw "fill white stroke none polygon 80,26 124,48 80,70" -strip "$out/button-start.png"

# Narration, one file per page, and the wind's whoosh for taps on the kite.
say() {
  espeak-ng -v en-gb -s 140 -w "$tmp/$1.wav" "$2"
  sox "$tmp/$1.wav" -r 48000 -c 1 "$tmp/$1-48k.wav"
  opusenc --quiet --bitrate 24 "$tmp/$1-48k.wav" "$out/$1.opus"
}
say cover-audio "Nori's Windy Day."
say page1-audio "Nori the little kite lived in a blue shed by the sea."
say page2-audio "One morning the wind knocked on the door. Whoosh! Come out and play!"
say page3-audio "Up flew Nori, over the red roofs and past the busy gulls."
say page4-audio "Higher and higher she went, until the clouds tickled her tail."
say page5-audio "When the sun went down, the wind carried Nori home to sleep. The end."
sox -n -r 22050 -c 1 -b 16 "$out/whoosh.wav" synth 0.6 pinknoise fade q 0.05 0.6 0.4 vol 0.4

echo "assets written to $out"
