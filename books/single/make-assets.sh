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

# The pictures are the backgrounds; everything a child can tap is a sprite of its own on top.
# Cover: the sea under a rising sun.
sky '#8fd3ff' '#e8f7ff'
convert "$tmp/sky.png" -draw "fill #ffd23c stroke none circle 520,90 520,40" -draw "$(sea)" \
  -draw "$(cloud 60 80)" -draw "$(cloud 300 60)" -strip "$out/cover.png"

# 1: the blue shed by the sea, its door open.
sky '#a8ddff' '#f0faff'
convert "$tmp/sky.png" -draw "$(sea)" \
  -draw "fill #4a90d9 stroke #24496e stroke-width 3 rectangle 220,150 420,290" \
  -draw "fill #24496e stroke none polygon 200,150 320,80 440,150" \
  -draw "fill #1d3550 rectangle 280,200 360,290" -draw "$(cloud 480 70)" -strip "$out/page1.png"

# 2: the wind at the door: swirls of air.
sky '#9ad6ff' '#eaf7ff'
convert "$tmp/sky.png" -draw "$(sea)" \
  -draw "fill #4a90d9 stroke #24496e stroke-width 3 rectangle 80,150 280,290" \
  -draw "fill #24496e stroke none polygon 60,150 180,80 300,150" \
  -draw "fill #1d3550 rectangle 140,200 220,290" \
  -draw "fill none stroke #ffffff stroke-width 6 bezier 330,140 400,100 460,180 540,130" \
  -draw "fill none stroke #ffffff stroke-width 6 bezier 340,200 420,160 480,240 580,190" \
  -draw "fill none stroke #ffffff stroke-width 4 bezier 360,250 430,220 500,280 600,240" -strip "$out/page2.png"

# 3: over the red roofs.
sky '#7fcbff' '#e0f4ff'
convert "$tmp/sky.png" \
  -draw "fill #d9534f stroke #7a2a28 stroke-width 2 polygon 0,300 60,250 120,300 polygon 110,300 180,240 250,300 polygon 240,300 300,260 360,300" \
  -draw "fill #f2e6d0 stroke none rectangle 0,300 $W,$H" -strip "$out/page3.png"

# 4: up among the clouds.
sky '#5fb8ff' '#cdeeff'
convert "$tmp/sky.png" -draw "$(cloud 40 120)" -draw "$(cloud 250 240)" -draw "$(cloud 300 200)" -strip "$out/page4.png"

# 5: sunset, back home.
sky '#ff9a5a' '#ffe0b0'
convert "$tmp/sky.png" -draw "fill #ff5a3c stroke none circle 500,250 500,200" -draw "$(sea)" \
  -draw "fill #4a90d9 stroke #24496e stroke-width 3 rectangle 120,150 320,290" \
  -draw "fill #24496e stroke none polygon 100,150 220,80 340,150" \
  -draw "fill #1d3550 rectangle 180,200 260,290" -strip "$out/page5.png"

# The harbour: a pier on the right, hills behind the sea; the lighthouse is a sprite of its own.
sky '#8fd3ff' '#eaf8ff'
convert "$tmp/sky.png" -draw "fill #7fb77e stroke none ellipse 120,300 200,60 180,360 ellipse 420,305 160,40 180,360" \
  -draw "$(sea)" -draw "fill #8a5a32 stroke #5a3a1a stroke-width 2 rectangle 470,276 640,290" \
  -draw "stroke #5a3a1a stroke-width 6 line 490,290 490,345 line 540,290 540,345 line 590,290 590,345" \
  -draw "$(cloud 60 60)" -strip "$out/harbour.png"

# The lamp room of the lighthouse: a wooden wall, a window onto the night sea (the view is a
# picture of its own, clipped by the window) and the keeper's desk.
convert -size ${W}x${H} gradient:'#d8a878'-'#b07848' \
  -draw "fill #f0d8a8 stroke #6a4020 stroke-width 10 rectangle 30,110 290,290" \
  -draw "fill #1a2a50 stroke none rectangle 40,120 280,280" \
  -draw "fill #7a4a28 stroke #4a2a10 stroke-width 3 rectangle 10,290 310,306" \
  -draw "fill #8a5a32 stroke #4a2a10 stroke-width 3 rectangle 320,300 630,316 rectangle 340,316 358,360 rectangle 592,316 610,360" \
  -strip "$out/lamp-room.png"
convert -size 320x200 gradient:'#0a1230'-'#24406e' \
  -draw "fill #fff6c8 stroke none circle 250,50 250,28" \
  -draw "fill white circle 40,30 41,31 circle 90,60 91,61 circle 150,25 151,26 circle 200,80 201,81 circle 300,110 301,111" \
  -draw "fill #16305a rectangle 0,150 320,200 fill #3a68a8 rectangle 0,150 320,154" -strip "$out/night-sea.png"

# Sprites, each on a transparent canvas.
convert -size 128x216 xc:none -draw "$(kite 64 56 48 '#ff7b39')" -strip "$out/kite.png"
convert -size 160x72 xc:none -draw "$(cloud 32 40)" -strip "$out/cloud.png"
convert -size 96x40 xc:none \
  -draw "fill none stroke #333333 stroke-width 4 bezier 8,30 26,8 38,8 48,30 bezier 48,30 58,8 70,8 88,30" -strip "$out/gull.png"
convert -size 96x80 xc:none \
  -draw "fill #ffb6a0 stroke #b0604a stroke-width 3 path 'M 8,60 A 40,40 0 0,1 88,60 Z'" \
  -draw "fill none stroke #b0604a stroke-width 2 line 48,60 48,24 line 48,60 26,30 line 48,60 70,30 line 48,60 14,46 line 48,60 82,46" \
  -draw "fill #ffb6a0 stroke #b0604a stroke-width 3 rectangle 38,60 58,72" -strip "$out/shell.png"
convert -size 128x96 xc:none \
  -draw "fill #e8412c stroke #8a1e10 stroke-width 3 ellipse 64,60 34,22 0,360" \
  -draw "fill #e8412c stroke #8a1e10 stroke-width 3 circle 20,30 20,16 circle 108,30 108,16" \
  -draw "stroke #8a1e10 stroke-width 4 line 30,44 40,52 line 98,44 88,52 line 34,70 14,84 line 94,70 114,84" \
  -draw "fill white stroke #222222 stroke-width 2 circle 52,34 52,26 circle 76,34 76,26" \
  -draw "fill #222222 stroke none circle 53,35 53,31 circle 77,35 77,31" -strip "$out/crab.png"
convert -size 72x72 xc:none \
  -draw "fill #fff3b0 stroke #d6a92c stroke-width 3 polygon 36,4 45,26 68,27 50,42 57,66 36,52 15,66 22,42 4,27 27,26" -strip "$out/star.png"

# The lighthouse, red and white, with its lamp room on top; the glow is a soft white disc.
convert -size 96x220 xc:none \
  -draw "fill #f4f4f4 stroke #5a3a1a stroke-width 3 polygon 28,210 68,210 60,60 36,60" \
  -draw "fill #e8412c stroke none polygon 30,190 66,190 64,160 32,160 polygon 34,130 62,130 61,105 35,105 polygon 36,82 60,82 60,62 36,62" \
  -draw "fill #ffe27a stroke #5a3a1a stroke-width 3 rectangle 32,30 64,60" \
  -draw "fill #e8412c stroke #5a3a1a stroke-width 3 polygon 26,30 70,30 48,6" -strip "$out/lighthouse.png"
convert -size 128x128 radial-gradient:'#ffffff'-'#ffffff00' -strip "$out/glow.png"
# A sailing boat for the harbour's timeline.
convert -size 140x110 xc:none \
  -draw "fill #8a5a32 stroke #5a3a1a stroke-width 3 polygon 10,80 130,80 112,104 28,104" \
  -draw "stroke #5a3a1a stroke-width 4 line 70,80 70,8" \
  -draw "fill #fff6e0 stroke #5a3a1a stroke-width 2 polygon 74,10 74,74 124,74 polygon 66,16 66,74 22,74" -strip "$out/boat.png"
# The crab waving, four frames side by side: claws low, half up, up, half up.
for f in 0 1 2 3; do
  case $f in 0) dy=0 ;; 1|3) dy=8 ;; 2) dy=16 ;; esac
  convert -size 128x96 xc:none \
    -draw "fill #e8412c stroke #8a1e10 stroke-width 3 ellipse 64,60 34,22 0,360" \
    -draw "fill #e8412c stroke #8a1e10 stroke-width 3 circle 20,$((30 - dy)) 20,$((16 - dy)) circle 108,$((30 - dy)) 108,$((16 - dy))" \
    -draw "stroke #8a1e10 stroke-width 4 line 30,$((44 - dy)) 40,52 line 98,$((44 - dy)) 88,52 line 34,70 14,84 line 94,70 114,84" \
    -draw "fill white stroke #222222 stroke-width 2 circle 52,34 52,26 circle 76,34 76,26" \
    -draw "fill #222222 stroke none circle 53,35 53,31 circle 77,35 77,31" "$tmp/crab-$f.png"
done
convert "$tmp/crab-0.png" "$tmp/crab-1.png" "$tmp/crab-2.png" "$tmp/crab-3.png" +append -strip "$out/crab-wave.png"
# The harbour's play bar: play, pause and stop, the bar and its knob.
round() { echo "fill $1 stroke #24496e stroke-width 4 circle 32,32 32,4"; }
convert -size 64x64 xc:none -draw "$(round '#7fd37f')" -draw "fill #24496e stroke none polygon 24,18 46,32 24,46" -strip "$out/button-play.png"
convert -size 64x64 xc:none -draw "$(round '#ffd23c')" -draw "fill #24496e stroke none rectangle 22,18 29,46 rectangle 35,18 42,46" -strip "$out/button-pause.png"
convert -size 64x64 xc:none -draw "$(round '#ff8a7a')" -draw "fill #24496e stroke none rectangle 21,21 43,43" -strip "$out/button-stop.png"
convert -size 320x24 xc:none -draw "fill #fff6d0 stroke #24496e stroke-width 3 roundrectangle 2,6 318,18 6,6" -strip "$out/timeline-bar.png"
convert -size 40x40 xc:none -draw "fill #4a90d9 stroke #24496e stroke-width 3 circle 20,20 20,4" -strip "$out/timeline-knob.png"
# The keeper's log scrolls beside its track and thumb.
convert -size 16x160 xc:none -draw "fill #f0d8a8 stroke #6a4020 stroke-width 2 roundrectangle 3,2 13,158 5,5" -strip "$out/scroll-track.png"
convert -size 20x32 xc:none -draw "fill #6a4020 stroke #3a2010 stroke-width 2 roundrectangle 2,2 18,30 7,7" -strip "$out/scroll-thumb.png"
convert -size 280x190 xc:none -draw "fill #fff6e0 stroke #6a4020 stroke-width 4 roundrectangle 2,2 278,188 14,14" -strip "$out/log-paper.png"

# The wide beach, two screens across: the first with the sand where the crab lost his bucket, the
# second with a beach hut whose door a wheel slides open. The view pans over it.
convert -size 1280x360 gradient:'#8fd3ff'-'#e8f7ff' \
  -draw "fill #ffd23c stroke none circle 1180,60 1180,30" \
  -draw "fill #2f7fc8 stroke none rectangle 0,170 1280,215 fill #5aa3e0 rectangle 0,170 1280,178" \
  -draw "fill #f2d8a0 stroke none rectangle 0,215 1280,360" \
  -draw "fill none stroke #e0c080 stroke-width 3 bezier 40,300 200,280 360,330 620,300 bezier 660,320 860,290 1000,340 1260,310" \
  -draw "$(cloud 120 60)" -draw "$(cloud 700 50)" \
  -draw "fill #e8412c stroke #8a1e10 stroke-width 3 rectangle 920,190 1100,310" \
  -draw "fill #fff6e0 stroke none rectangle 920,220 1100,232 rectangle 920,260 1100,272" \
  -draw "fill #24496e stroke #1d3550 stroke-width 3 polygon 900,192 1010,120 1120,192" \
  -draw "fill #1d3550 stroke none rectangle 980,220 1040,310" \
  -draw "fill #ff9a5a stroke none circle 1010,255 1010,245" -strip "$out/beach.png"

# The beach hut's porch by the sea, where the sand box and the paper boats are.
sky '#9ad6ff' '#eef9ff'
convert "$tmp/sky.png" -draw "$(sea)" \
  -draw "fill #c8905a stroke #6a4020 stroke-width 3 rectangle 0,250 260,360" \
  -draw "stroke #6a4020 stroke-width 2 line 0,280 260,280 line 0,310 260,310 line 0,340 260,340" \
  -draw "fill #e8412c stroke #8a1e10 stroke-width 3 rectangle 0,120 60,250" \
  -draw "fill #24496e stroke none polygon 0,100 80,120 0,140" \
  -draw "$(cloud 420 60)" -strip "$out/hut.png"

# Sprites of the beach and the hut.
convert -size 120x110 xc:none \
  -draw "fill #4a90d9 stroke #24496e stroke-width 4 polygon 12,30 108,30 94,104 26,104" \
  -draw "fill #2f6fb0 stroke #24496e stroke-width 3 ellipse 60,30 48,10 0,360" \
  -draw "fill none stroke #24496e stroke-width 4 arc 14,0 106,60 180,360" \
  -draw "fill #ffd23c stroke none polygon 40,60 60,50 80,60 60,80" -strip "$out/bucket.png"
convert -size 120x120 xc:none \
  -draw "fill none stroke #8a5a32 stroke-width 10 circle 60,60 60,16" \
  -draw "stroke #8a5a32 stroke-width 8 line 60,8 60,112 line 8,60 112,60 line 23,23 97,97 line 97,23 23,97" \
  -draw "fill #ffd23c stroke #5a3a1a stroke-width 3 circle 60,60 60,48" \
  -draw "fill #e8412c stroke #5a3a1a stroke-width 2 circle 60,9 60,2" -strip "$out/wheel.png"
convert -size 60x90 xc:none \
  -draw "fill #a0683a stroke #5a3a1a stroke-width 3 rectangle 2,2 58,88" \
  -draw "stroke #5a3a1a stroke-width 2 line 20,4 20,86 line 40,4 40,86" \
  -draw "fill #ffd23c stroke none circle 50,48 50,43" -strip "$out/door.png"
convert -size 64x64 xc:none \
  -draw "fill #ff8a3c stroke #b04a10 stroke-width 3 polygon 32,3 40,24 62,24 44,38 52,60 32,46 12,60 20,38 2,24 24,24" \
  -draw "fill #ffd0a0 stroke none circle 32,32 32,28 circle 32,16 32,14 circle 46,28 46,26 circle 18,28 18,26" -strip "$out/starfish.png"
# The sand box of the popup: a wooden frame round the sand.
convert -size 480x280 xc:none \
  -draw "fill #a0683a stroke #5a3a1a stroke-width 6 roundrectangle 4,4 476,276 24,24" \
  -draw "fill #f2d8a0 stroke #c8a060 stroke-width 3 roundrectangle 26,26 454,254 12,12" \
  -draw "fill none stroke #e0c080 stroke-width 3 bezier 50,200 150,170 250,230 420,190" -strip "$out/sand-box.png"
convert -size 96x96 xc:none -draw "fill #ffd23c stroke #a0781a stroke-width 4 circle 48,48 48,6" \
  -draw "fill none stroke #5a3a1a stroke-width 7 circle 42,42 42,22 line 56,56 72,72" \
  -draw "stroke #5a3a1a stroke-width 4 line 32,42 52,42 line 42,32 42,52" -strip "$out/button-zoom.png"

# Buttons: round arrows, home, the two reading modes of the cover and reading again.
convert -size 96x96 xc:none -draw "fill #ffd23c stroke #a0781a stroke-width 4 circle 48,48 48,6" \
  -draw "fill #5a3a1a stroke none polygon 36,26 70,48 36,70" -strip "$out/button-next.png"
convert "$out/button-next.png" -flop -strip "$out/button-previous.png"
convert -size 96x96 xc:none -draw "fill #ffd23c stroke #a0781a stroke-width 4 circle 48,48 48,6" \
  -draw "fill #5a3a1a stroke none polygon 48,22 74,46 66,46 66,72 54,72 54,56 42,56 42,72 30,72 30,46 22,46" \
  -strip "$out/button-home.png"
font="$here/../../resources/fonts/DejaVuSans.ttf"
label_button() {
  convert -size 288x96 xc:none -draw "fill $2 stroke $3 stroke-width 4 roundrectangle 6,6 282,90 40,40" \
    -font "$font" -pointsize 34 -fill white -gravity center -annotate +0+0 "$4" -strip "$out/$1.png"
}
label_button button-read-to-me '#ff7b39' '#8a3a10' 'Read to me'
label_button button-read-myself '#4a90d9' '#24496e' 'Read myself'
label_button button-read-again '#4caf50' '#2e6b31' 'Read again'
label_button button-sand-box '#ff7b39' '#8a3a10' 'Sand box'
label_button button-harbour '#4a90d9' '#24496e' 'To the harbour'
label_button button-more-boats '#4caf50' '#2e6b31' 'More boats'
label_button button-done '#4caf50' '#2e6b31' 'Done'

# Page thumbnails for the pages panel of the HUD's drawer: each page's picture with its main
# sprites, made small. Named "screen-" + the page's scene id, the key the panel asks for.
thumbnail() {
  id=$1 picture=$2
  shift 2
  args=""
  for s in "$@"; do
    # sprite:x:y, the sprite's centre in picture pixels
    name=${s%%:*} rest=${s#*:}
    x=${rest%%:*} y=${rest#*:}
    w=$(identify -format %w "$out/$name.png") h=$(identify -format %h "$out/$name.png")
    args="$args $out/$name.png -geometry +$((x - w / 2))+$((y - h / 2)) -composite"
  done
  # shellcheck disable=SC2086
  convert "$out/$picture.png" $args -resize 256x144 -strip "$out/screen-$id.png"
}
thumbnail 10 page1 kite:320:225 shell:470:322
thumbnail 11 page2 kite:180:230 cloud:440:140
thumbnail 12 page3 kite:280:190 gull:430:140 gull:490:195
thumbnail 13 page4 kite:330:200 cloud:460:140
thumbnail 15 harbour lighthouse:520:166 boat:200:290 gull:300:120
thumbnail 16 lamp-room log-paper:475:205
convert "$out/beach.png" -crop 640x360+0+0 +repage "$tmp/beach-start.png"
convert "$tmp/beach-start.png" "$out/kite.png" -geometry +106+82 -composite "$out/bucket.png" -geometry +380+207 -composite \
  "$out/crab.png" -geometry +186+237 -composite -resize 256x144 -strip "$out/screen-17.png"
thumbnail 18 hut kite:175:215 gull:500:165 boat:450:255
thumbnail 14 page5 kite:190:225 star:470:140 star:380:150

# The frame drawn over every thumbnail: a rounded white border, clear inside; its corners take
# the colour of the drawer, so that the pictures look rounded too.
convert -size 256x144 xc:'#ffe8a0' \( +clone -fill black -colorize 100 -fill white \
  -draw "roundrectangle 5,5 250,138 18,18" -negate \) -alpha off -compose CopyOpacity -composite \
  -compose Over -draw "fill none stroke white stroke-width 10 roundrectangle 5,5 250,138 18,18" \
  -strip "$out/thumbnail-frame.png"

# The drawer: the lower half is its body (stretched across the screen), the middle of the upper
# half the tab that sticks out while it is closed, with three little pages on it.
convert -size 256x128 xc:none \
  -draw "fill #ffd23c stroke #a0781a stroke-width 4 roundrectangle 66,4 190,90 20,20" \
  -draw "fill #fff6d0 stroke #a0781a stroke-width 2 rectangle 84,22 110,42 rectangle 115,22 141,42 rectangle 146,22 172,42" \
  -draw "fill #ffe8a0 stroke none rectangle 0,64 256,128" \
  -draw "fill #a0781a rectangle 0,66 256,69" -strip "$out/drawer.png"

# Narration, one file per page, read word by word so that the timing of every word is known
# exactly: each word is spoken alone, trimmed of silence and joined with short pauses (longer after
# a full stop). The word timings go to narration.json, which make-book.py puts into the book.
timings="$here/narration.json"
printf '{\n' >"$timings"
first=1
. "$here/../narration.sh"
say cover-audio Nori\'s Windy Day.
say page1-audio Nori the little kite lived in a blue shed by the sea.
say page2-audio One morning the wind knocked on the door. Whoosh! Come out and play!
say page3-audio Up flew Nori, over the red roofs and past the busy gulls.
say page4-audio Higher and higher she went, until the clouds tickled her tail.
say harbour-audio Down at the harbour, the lighthouse winked and a gull showed Nori the boats.
say lamp-room-audio In the lamp room the keeper wrote his log, while Nori watched the night sea.
say beach-audio At the beach Nori met a crab who had lost his bucket, and a wheel that opened a door.
say hut-audio At the hut Nori played in the sand box and sailed paper boats with the gull.
say page5-audio When the sun went down, the wind carried Nori home to sleep. The end.
printf '\n}\n' >>"$timings"

# Sounds of the tap reactions: the wind's whoosh, a chime and a pop.
sox -n -r 22050 -c 1 -b 16 "$out/whoosh.wav" synth 0.6 pinknoise fade q 0.05 0.6 0.4 vol 0.4
sox -n -r 22050 -c 1 -b 16 "$out/chime.wav" synth 0.9 sine 1320 sine 1980 remix - fade q 0.005 0.9 0.8 vol 0.35
sox -n -r 22050 -c 1 -b 16 "$out/pop.wav" synth 0.12 sine 900-300 fade q 0.005 0.12 0.08 vol 0.5

# The colouring page has its own script, which can run alone.
"$here/make-colouring-assets.sh"

echo "assets written to $out"
