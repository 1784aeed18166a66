#!/bin/sh
# Makes the pictures and the narration of the hardcover sample book "Milo's Moon Trip" into
# books/flip/files. Authoring only (ImageMagick, espeak-ng, sox, opusenc); the results are
# committed and the build copies them beside the compiled index.
#
# A read page is drawn in the 1024 x 768 layout of the open spread: the left and right page
# pictures (each one page, 320 x 480), and three spread-wide layers of 1024 x 768:
#   pageN-text.png     the words, dark ink on transparent;
#   pageN-karaoke.png  read with point filtering: where a word is, red = the text's highlight
#                      ordinal and green = the word's position in the text (from 0); where a
#                      page button is, blue = the button's ordinal; alpha 255 there, 0 elsewhere;
#   pageN-active.png   the pressed look of the page's buttons, drawn where the buttons are.
# Ordinals count the karaoke texts and buttons among the scene's top-level nodes from 1, in
# node order, the way make-book.py lists them (text first, then the button).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out="$here/files"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
font="$here/../../resources/fonts/DejaVuSans.ttf"

PW=320
PH=480
NIGHT='#1b2a5a'
PAPER='#fbf3dc'

stars() {
  # A few stars at fixed places, scaled to the canvas given.
  w=$1 h=$2
  s=""
  for p in 10,12 22,30 35,8 48,22 63,14 77,35 88,9 15,55 42,48 70,60 90,50 28,75 58,82 83,78; do
    x=$(( ${p%,*} * w / 100 )) y=$(( ${p#*,} * h / 100 ))
    s="$s circle $x,$y $((x + 2)),$y"
  done
  echo "fill #fff3b0 stroke none $s"
}

moon() {
  x=$1 y=$2 r=$3
  echo "fill #ffe27a stroke #d6b040 stroke-width 3 circle $x,$y $((x + r)),$y \
        fill #f0cc55 stroke none circle $((x - r / 3)),$((y - r / 4)) $((x - r / 3 + r / 6)),$((y - r / 4)) \
        circle $((x + r / 3)),$((y + r / 5)) $((x + r / 3 + r / 8)),$((y + r / 5)) \
        circle $((x - r / 8)),$((y + r / 2)) $((x - r / 8 + r / 10)),$((y + r / 2))"
}

# A mouse seen from the side, nose to the right, its feet at (x, y).
mouse() {
  x=$1 y=$2
  echo "fill #9a9aa8 stroke #55556a stroke-width 2 ellipse $x,$((y - 24)) 30,22 0,360 \
        circle $((x + 26)),$((y - 38)) $((x + 26)),$((y - 54)) \
        fill #f4b4c4 circle $((x + 24)),$((y - 56)) $((x + 24)),$((y - 64)) \
        fill #9a9aa8 circle $((x + 40)),$((y - 34)) $((x + 40)),$((y - 46)) \
        fill #222 stroke none circle $((x + 44)),$((y - 38)) $((x + 44)),$((y - 35)) \
        fill #f4b4c4 circle $((x + 52)),$((y - 32)) $((x + 52)),$((y - 29)) \
        fill none stroke #55556a stroke-width 3 bezier $((x - 30)),$((y - 20)) $((x - 60)),$((y - 10)) $((x - 50)),$((y - 50)) $((x - 70)),$((y - 40))"
}

rocket() {
  x=$1 y=$2
  echo "fill #e8412c stroke #8a1e10 stroke-width 3 polygon $x,$((y - 110)) $((x + 26)),$((y - 70)) $((x + 26)),$((y - 10)) $((x - 26)),$((y - 10)) $((x - 26)),$((y - 70)) \
        fill #ffd23c polygon $((x - 26)),$((y - 40)) $((x - 46)),$((y - 4)) $((x - 26)),$((y - 10)) \
        polygon $((x + 26)),$((y - 40)) $((x + 46)),$((y - 4)) $((x + 26)),$((y - 10)) \
        fill #bfe6ff stroke #24496e circle $x,$((y - 66)) $x,$((y - 52))"
}

paper() { convert -size ${PW}x${PH} xc:"$PAPER" -draw "fill none stroke #e8dcb8 stroke-width 2 rectangle 8,8 $((PW - 9)),$((PH - 9))" "$@"; }
night() { convert -size ${PW}x${PH} gradient:"$NIGHT"-'#3b4f8f' -draw "$(stars $PW $PH)" "$@"; }

# ---- the hardcover: boards, spine, page edges, endpapers, and the room around it
night -draw "$(moon 160 200 90)" -font "$font" -pointsize 38 -fill white -gravity north \
  -annotate +0+28 "Milo's" -annotate +0+72 "Moon Trip" -gravity northwest -draw "$(mouse 150 440)" \
  -strip "$out/cover-front.png"
night -draw "$(moon 240 90 40)" -strip "$out/cover-back.png"
convert -size ${PW}x${PH} xc:'#ffe9a8' -draw "fill #f6d36b stroke none $(stars $PW $PH | sed 's/fill #fff3b0//')" \
  -strip "$out/cover-inside-left.png"
convert "$out/cover-inside-left.png" -flop -strip "$out/cover-inside-right.png"
convert -size 64x${PH} xc:"$NIGHT" -draw "fill #ffd23c stroke none rectangle 0,40 63,48 rectangle 0,$((PH - 48)) 63,$((PH - 40))" \
  -strip "$out/cover-binding.png"
convert -size 256x32 xc:"$PAPER" -draw "stroke #d8cba6 stroke-width 1 line 0,6 255,6 line 0,12 255,12 line 0,18 255,18 line 0,24 255,24" \
  -strip "$out/cover-page-side.png"
convert -size 512x256 gradient:'#f7e1c4'-'#e6c9a3' \
  -draw "fill #2d3f73 stroke #8a6a40 stroke-width 8 rectangle 320,40 460,170 line 390,40 390,170 line 320,105 460,105" \
  -strip "$out/background.png"
convert -size 256x256 xc:'#a8703f' \
  -draw "stroke #8d5a2f stroke-width 3 fill none bezier 0,30 90,20 170,44 256,30 bezier 0,100 80,90 180,118 256,96 bezier 0,170 100,160 160,186 256,172 bezier 0,232 70,222 190,246 256,236" \
  -strip "$out/table.png"
convert -size 256x256 xc:'#9bb8dd' -draw "fill #6a8fbf stroke none rectangle 0,0 127,127 rectangle 128,128 255,255" \
  -strip "$out/floor.png"

# ---- the page pictures: the left page is the picture, the right page holds the words
night -draw "$(moon 200 150 80)" -draw "fill #3a5a3a stroke none rectangle 0,400 $PW,$PH" -draw "$(mouse 120 410)" \
  -strip "$out/page1-left.png"
paper -draw "$(moon 250 400 40)" -strip "$out/page1-right.png"

convert -size ${PW}x${PH} xc:'#fbe3b0' -draw "fill #f2c46a stroke #b38432 stroke-width 3 rectangle 40,250 280,400" \
  -draw "fill #ffd23c stroke none polygon 40,250 160,200 280,250" -draw "$(mouse 110 450)" -draw "$(rocket 230 440)" \
  -strip "$out/page2-left.png"
# The rocket button of page 2 is part of the right page; its rectangle on the spread is
# x 640..896, y 520..648 (right page x 128..384 of 512, y 520..648 of 768).
paper -draw "fill #ff7b39 stroke #8a3a10 stroke-width 3 roundrectangle 80,325 240,405 24,24" \
  -font "$font" -pointsize 30 -fill white -annotate +118+377 "Fly!" -strip "$out/page2-right.png"

night -draw "$(rocket 170 300)" -draw "fill #ffb03c stroke none polygon 150,292 190,292 170,360" -strip "$out/page3-left.png"
paper -draw "fill none stroke #d6b040 stroke-width 4 stroke-dasharray 10,8 bezier 40,440 120,420 160,330 280,260" \
  -draw "fill #d6b040 stroke none polygon 280,240 292,268 262,266" -strip "$out/page3-right.png"

# Scene3D page: the night sky under the pop-up moon.
night -strip "$out/page4-left.png"
night -flop -strip "$out/page4-right.png"

convert -size ${PW}x${PH} xc:'#e8d27a' -draw "fill #d6b040 stroke none circle 80,120 120,120 circle 230,300 280,300 circle 120,380 150,380" \
  -draw "$(mouse 160 330)" -strip "$out/page5-left.png"
paper -draw "$(moon 160 400 30)" -strip "$out/page5-right.png"

night -draw "fill #4a90d9 stroke #24496e stroke-width 3 rectangle 60,300 260,440 fill #24496e polygon 40,300 160,220 280,300" \
  -draw "fill #ffe27a stroke none rectangle 140,340 190,390" -draw "$(moon 240 110 40)" -strip "$out/page6-left.png"
paper -strip "$out/page6-right.png"

# ---- the pop-up pieces of the 3D page, each on a transparent canvas
convert -size 256x256 xc:none -draw "$(moon 128 128 120)" -strip "$out/popup-moon.png"
convert -size 128x256 xc:none -draw "$(rocket 64 250)" -draw "fill #ffb03c stroke none polygon 46,244 82,244 64,256" \
  -strip "$out/popup-rocket.png"
convert -size 128x96 xc:none -draw "$(mouse 56 92)" -strip "$out/popup-mouse.png"
convert -size 256x128 gradient:"$NIGHT"-'#3b4f8f' -draw "$(stars 256 128)" -strip "$out/popup-sky.png"

# ---- the HUD's page buttons (as the first book's)
convert -size 96x96 xc:none -draw "fill #ffd23c stroke #a0781a stroke-width 4 circle 48,48 48,6" \
  -draw "fill #5a3a1a stroke none polygon 36,26 70,48 36,70" -strip "$out/button-next.png"
convert "$out/button-next.png" -flop -strip "$out/button-previous.png"

# ---- the page texts: laid out word by word on the right page, so that every word's place is
# known for the karaoke layer.
SIZE=34
LINE=50
LEFT=560
RIGHT=976
TOP=90
SPACE=11
word_width() { convert -font "$font" -pointsize $SIZE label:"$1" -format '%w' info:; }
# text_layers NAME ORDINAL BUTTONS WORDS...: BUTTONS is "" or "x0,y0,x1,y1,ordinal" of the page's
# button on the spread.
text_layers() {
  name=$1 ordinal=$2 buttons=$3
  shift 3
  ink="" code="" x=$LEFT y=$TOP i=0
  for word in "$@"; do
    w=$(word_width "$word")
    if [ $((x + w)) -gt $RIGHT ] && [ $x -gt $LEFT ]; then x=$LEFT y=$((y + LINE)); fi
    # "text" draws with -annotate, whose offset sits at the top left of the word under
    # -gravity NorthWest; the karaoke layer draws the same words, unsmoothed, a little bolder.
    quoted=$(printf '%s' "$word" | sed "s/'/\\\\'/g")
    ink="$ink -annotate +$x+$y '$quoted'"
    code="$code -fill 'rgb($ordinal,$i,0)' -stroke 'rgb($ordinal,$i,0)' -annotate +$x+$y '$quoted'"
    x=$((x + w + SPACE))
    i=$((i + 1))
  done
  eval convert -size 1024x768 xc:none -font "'$font'" -pointsize $SIZE -gravity NorthWest -fill "'#28284a'" $ink \
    -strip "'$out/$name-text.png'"
  boxes=""
  active=""
  if [ -n "$buttons" ]; then
    IFS=, read -r bx0 by0 bx1 by1 bn <<EOF_BUTTON
$buttons
EOF_BUTTON
    boxes="-draw 'fill rgb(0,0,$bn) stroke none rectangle $bx0,$by0 $((bx1 - 1)),$((by1 - 1))'"
    active="-draw 'fill #c8501c stroke #5a2408 stroke-width 4 roundrectangle $((bx0 + 4)),$((by0 + 6)) $((bx1 - 4)),$((by1 - 2)) 24,24' \
      -font '$font' -pointsize 30 -fill white -stroke none -annotate +$((bx0 + 96))+$((by0 + 58)) 'Fly!'"
  fi
  eval convert -size 1024x768 xc:none +antialias -font "'$font'" -pointsize $SIZE -gravity NorthWest -strokewidth 2 \
    $code -gravity NorthWest $boxes -strip "'$out/$name-karaoke.png'"
  if [ -n "$active" ]; then
    eval convert -size 1024x768 xc:none $active -strip "'$out/$name-active.png'"
  fi
}

# Narration, one file per page, read word by word so that the timing of every word is known
# exactly (as the first book does); the word timings go to narration.json for make-book.py.
timings="$here/narration.json"
printf '{\n' >"$timings"
first=1
. "$here/../narration.sh"

page() {
  name=$1 buttons=$2
  shift 2
  text_layers "$name" 1 "$buttons" "$@"
  say "$name-audio" "$@"
}
page page1 "" Milo the mouse looked up at the big round moon.
page page2 "640,520,896,648,2" He made a rocket from a cheese box. Tap the rocket to fly!
page page3 "" Three, two, one! Up went Milo, past the sleepy stars.
page page5 "" The moon was made of cheese, and Milo had a snack.
page page6 "" Then he flew home to bed. Good night, Milo! The end.
printf '\n}\n' >>"$timings"

# Sounds: the whoosh of the pop-up rocket.
sox -n -r 22050 -c 1 -b 16 "$out/whoosh.wav" synth 0.6 pinknoise fade q 0.05 0.6 0.4 vol 0.4

# 8 bits a channel is all the pictures need (gradients come out with 16).
for f in "$out"/*.png; do mogrify -depth 8 "$f"; done

echo "assets written to $out"
