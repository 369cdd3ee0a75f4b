#!/usr/bin/env bash
# Makes the reader's reference files in OUT: WAVE files written by libsndfile, sox and arecord,
# each with libsndfile's reading of its samples (NAME.s32) and a line of OUT/manifest.txt:
#   NAME.wav frames channels bits rate loopStart loopEnd
# Usage: make-reference-files.sh OUT WRITER_SOURCE [WRITER_PROGRAM]
# Without WRITER_PROGRAM (the win32 flavour) the writer is compiled here with the host compiler.
set -euo pipefail
out=$1
source=$2
writer=${3:-}

rm -rf "$out"
mkdir -p "$out"
if [ -z "$writer" ]; then
  writer=$out/reference-writer
  c++ -std=c++17 -O1 -o "$writer" "$source" $(pkg-config --cflags --libs sndfile)
fi

"$writer" write "$out"

# sox: several rates, both widths, both channel counts; -R keeps the noise the same on every run.
for format in "8000 16 1" "11025 16 2" "22050 24 1" "44100 24 2" "48000 16 2" "96000 24 2" "192000 16 1"; do
  read -r rate bits channels <<<"$format"
  sox -V1 -R -n -r "$rate" -b "$bits" -c "$channels" -e signed-integer "$out/sox-$rate-$bits-$channels.wav" \
    synth 0.05 whitenoise vol 0.9
done

# Written through a pipe, so that the writer cannot go back to fill in the sizes: sox leaves
# 0x7ffff000 or so in the data header, arecord 0x80000000. The head cuts arecord's endless
# recording short, one of them inside a frame.
for format in "44100 16 2" "48000 24 1"; do
  read -r rate bits channels <<<"$format"
  sox -V1 -R -n -r "$rate" -b "$bits" -c "$channels" -e signed-integer -t wav - synth 0.1 whitenoise vol 0.9 |
    cat >"$out/pipe-sox-$rate-$bits-$channels.wav"
done
for format in "S16_LE 22050 1 20044" "S24_3LE 8000 2 30047"; do
  read -r sample rate channels bytes <<<"$format"
  { arecord -q -D null -f "$sample" -r "$rate" -c "$channels" -t wav - || true; } |
    head -c "$bytes" >"$out/pipe-arecord-$sample-$channels.wav"
done

: >"$out/manifest.tmp"
for wav in "$out"/*.wav; do
  name=$(basename "$wav")
  echo "$name $("$writer" dump "$wav" "${wav%.wav}.s32")" >>"$out/manifest.tmp"
done
mv "$out/manifest.tmp" "$out/manifest.txt"
