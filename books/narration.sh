# Narration shared by the sample books' asset scripts, sourced by them. `say NAME WORD...` reads
# the words one by one with espeak-ng, so that the timing of every word is known exactly, joins
# them with pauses after punctuation into "$out/NAME.opus", and appends the word timings
# ([from, to] in seconds) to "$timings" as the JSON entry NAME (the caller opens and closes the
# object, sets first=1 before the first entry, and provides $tmp for scratch files).
say() {
  name=$1
  shift
  t=0.30
  sox -n -r 22050 -c 1 -b 16 "$tmp/$name-0.wav" trim 0 $t
  parts="$tmp/$name-0.wav"
  list=""
  i=0
  for word in "$@"; do
    i=$((i + 1))
    espeak-ng -v en-gb -s 130 -w "$tmp/raw.wav" "$word"
    sox "$tmp/raw.wav" "$tmp/$name-w$i.wav" silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse
    d=$(soxi -D "$tmp/$name-w$i.wav")
    case $word in *.|*!|*\?) gap=0.45 ;; *,) gap=0.25 ;; *) gap=0.10 ;; esac
    sox -n -r 22050 -c 1 -b 16 "$tmp/$name-g$i.wav" trim 0 $gap
    parts="$parts $tmp/$name-w$i.wav $tmp/$name-g$i.wav"
    to=$(awk "BEGIN { printf \"%.3f\", $t + $d }")
    list="$list${list:+, }[$t, $to]"
    t=$(awk "BEGIN { printf \"%.3f\", $to + $gap }")
  done
  # shellcheck disable=SC2086
  sox $parts -r 48000 -c 1 "$tmp/$name-48k.wav"
  opusenc --quiet --bitrate 24 "$tmp/$name-48k.wav" "$out/$name.opus"
  [ $first = 1 ] || printf ',\n' >>"$timings"
  first=0
  printf '  "%s": [%s]' "$name" "$list" >>"$timings"
}
