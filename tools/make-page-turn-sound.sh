#!/bin/sh
# Writes resources/sounds/page-turn.wav, the rustle of a turning sheet: a short burst of
# brown and pink noise through a band-pass filter, fluttered and faded in and out. Authoring step only; the
# result is committed. Needs sox.
set -eu
out="$(dirname "$0")/../resources/sounds/page-turn.wav"
sox -R -n -r 22050 -c 1 -b 16 "$out" \
  synth 0.42 brownnoise synth 0.42 pinknoise mix \
  sinc 600-5000 \
  fade q 0.05 0.42 0.25 \
  tremolo 11 35 \
  gain -n -6
echo "wrote $out"
