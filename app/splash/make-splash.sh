#!/bin/sh
# Makes the desktop splash clip from the packaged book's cover: two seconds in which the sky
# comes out of white and goes back to it. Authoring tool only (ffmpeg); the clip is committed,
# so the build never needs it.
set -eu
cd "$(dirname "$0")"
ffmpeg -v error -y -loop 1 -framerate 30 -i ../../books/single/files/cover.png -t 2 \
  -vf "format=rgb24,scale=640:360,zoompan=z='1.15-0.15*on/60':d=1:s=640x360:fps=30,fade=t=in:st=0:d=0.6:c=white,fade=t=out:st=1.5:d=0.5:c=white,format=yuv420p" \
  -c:v libx264 -preset veryslow -crf 30 -movflags +faststart -an splash.mp4
