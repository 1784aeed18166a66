#!/bin/sh
# Regenerates the small audio and video fixtures used by the engine audio/video
# and Opus clip tests. Authoring tools only (sox, opus-tools, ffmpeg); the
# outputs are committed so the build never needs these tools.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 1 s, 440 Hz, half amplitude: WAV, Ogg Vorbis and MP3 copies of one tone.
sox -n -r 16000 -c 1 -b 16 tone440_1s.wav synth 1 sine 440 vol 0.5
sox -n -r 16000 -c 1 -C 0 tone440_1s.ogg synth 1 sine 440 vol 0.5
sox -n -r 22050 -c 1 -b 16 "$tmp/tone22k.wav" synth 1 sine 440 vol 0.5
ffmpeg -v error -y -i "$tmp/tone22k.wav" -c:a libmp3lame -b:a 32k tone440_1s.mp3

# Stereo WAV, 0.5 s, different tones per channel.
sox -n -r 16000 -c 2 -b 16 stereo_0.5s.wav synth 0.5 sine 330 sine 660 vol 0.5

# Opus at 48 kHz: 4 s (loaded whole), exactly 5 s (still whole), 6 s (streamed).
for s in 4 5 6; do
  sox -n -r 48000 -c 1 -b 16 "$tmp/tone_${s}s.wav" synth "$s" sine 440 vol 0.5
  opusenc --quiet --bitrate 12 "$tmp/tone_${s}s.wav" "tone_${s}s.opus"
done
# A stereo Opus clip, 1 s.
sox -n -r 48000 -c 2 -b 16 "$tmp/stereo_1s.wav" synth 1 sine 330 sine 660 vol 0.5
opusenc --quiet --bitrate 16 "$tmp/stereo_1s.wav" stereo_1s.opus
# 5 s (still loaded whole) at a high constant rate: a file too big to decode in a frame.
sox -n -r 48000 -c 2 -b 16 "$tmp/stereo_5s.wav" synth 5 sine 330 sine 660 vol 0.5
opusenc --quiet --hard-cbr --bitrate 160 "$tmp/stereo_5s.wav" stereo_5s_big.opus

# 32x32, 10 fps, 1 s: five red frames then five blue ones, with a 440 Hz tone.
sox -n -r 48000 -c 1 -b 16 "$tmp/tone48k.wav" synth 1 sine 440 vol 0.5
ffmpeg -v error -y \
  -f lavfi -i "color=c=red:s=32x32:r=10:d=0.5" \
  -f lavfi -i "color=c=blue:s=32x32:r=10:d=0.5" \
  -i "$tmp/tone48k.wav" \
  -filter_complex "[0:v][1:v]concat=n=2:v=1:a=0,format=yuv420p[v]" \
  -map "[v]" -map 2:a -c:v libx264 -preset veryslow -qp 0 -g 10 -bf 0 \
  -c:a aac -b:a 32k -shortest -movflags +faststart colors_1s.mp4
# The same pattern without sound, from the test source, for the plain decode path.
ffmpeg -v error -y -f lavfi -i "testsrc=size=32x32:rate=10:duration=1" \
  -c:v libx264 -preset veryslow -pix_fmt yuv420p -g 10 -bf 0 testsrc_1s.mp4

ls -l
