#!/usr/bin/env bash
# `modhost play` on a machine without a sound card: a JACK server with its dummy driver, started
# here, paces the playback in real time.
# - At the patch's own rate, ALSA's default device, set up in a home folder of the test's own,
#   records every sample the program plays on its way to JACK. The stream must be the offline
#   render of the same patch, sample for sample, between the silence the device path adds before
#   and after; Ctrl-C must stop the playback at once, with exit status 130.
# - At 48000 and 96000 Hz, the rates a sound server or a USB device runs at, the demo plays on
#   JACK's own output, converted; a JACK client of the test's own records it. The recording must
#   be the offline render converted by the same converter, and a known tone must keep its pitch.
# - --list-devices, --device of an unknown name, and a null device, which keeps no time.
# Usage: play-test.sh EXAMPLES_DIR MODHOST PLAY_RECORD PLAY_RESAMPLE
set -u
examples=$(cd "$1" && pwd)
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
modhost=$(absolute "$2")
play_record=$(absolute "$3")
play_resample=$(absolute "$4")
source "$(dirname "$0")/../cases.sh"
cd "$cases_work"
# numpy for the signal checks: Debian's, which is its own interpreter's.
numpy_python=/usr/bin/python3

# A server of a name of its own, so that test runs side by side never meet, at the rate given.
export JACK_DEFAULT_SERVER=modhost-play-test-$$
jackd_pid=
start_jack() {
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r "$1" -p 512 >jackd.log 2>&1 &
  jackd_pid=$!
  if ! jack_wait --wait --timeout 10 >/dev/null 2>&1; then
    cat jackd.log
    echo "FAIL: the JACK server with the dummy driver did not start at $1 Hz"
    exit 1
  fi
}
stop_jack() {
  kill "$jackd_pid" 2>/dev/null
  wait "$jackd_pid" 2>/dev/null
  jackd_pid=
}
trap 'stop_jack; rm -rf "$cases_work"' EXIT
start_jack 44100
mkdir home
cat >home/.asoundrc <<ASOUND
pcm.!default {
  type file
  slave.pcm "paced"
  file "$cases_work/played.raw"
  format "raw"
}
pcm.paced {
  type jack
  playback_ports { 0 system:playback_1 1 system:playback_2 }
}
ASOUND
play() { HOME="$cases_work/home" "$modhost" play "$@"; }

# The demo's phrase, with pitch steps, written as floats for the offline render.
cp "$examples/demo-loop.wav" .
sed 's/^format = .*/format = "float"/' "$examples/pitch-steps.toml" >steps.toml
expect 0 '^steps\.toml: 4\.00 s, 2 channels, peak .*, played on "default"$' play steps.toml
# The summary alone: nothing of the sound system's own chatter.
expect_stderr_count 1 .
expect 0 '^steps\.wav: 4\.00 s' "$modhost" render steps.toml -o steps.wav
# The checks' scripts go to files: `expect` runs its command with no standard input.
cat >same-stream.py <<'PY'
import array, struct, sys

data = open(sys.argv[1], 'rb').read()
pos, body = 12, None
while pos + 8 <= len(data):
    cid, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
    if cid == b'data':
        body = data[pos + 8:pos + 8 + size]
    pos += 8 + size + (size & 1)
rendered = array.array('f', body)
played = array.array('f', open(sys.argv[2], 'rb').read())

def first_sound(samples):
    return next((i for i, x in enumerate(samples) if x != 0.0), len(samples)) // 2 * 2

r, p = first_sound(rendered), first_sound(played)
stream = played[p:p + len(rendered) - r]
if stream != rendered[r:]:
    differing = sum(1 for a, b in zip(stream, rendered[r:]) if a != b)
    sys.exit(f'the stream differs from the render: {len(stream)} and {len(rendered) - r} samples, {differing} differ')
if any(x != 0.0 for x in played[p + len(stream):]):
    sys.exit('sound after the end of the render')
PY
expect 0 - python3 same-stream.py steps.wav played.raw

# Ctrl-C: the playback stops at once and says so.
rm -f played.raw
HOME="$cases_work/home" "$modhost" play "$examples/demo.toml" >ctrl-c.out 2>ctrl-c.err &
player=$!
sleep 1.5
kill -INT "$player"
started=$SECONDS
wait "$player"
status=$?
expect 0 - test "$status" = 130
expect 0 - test $((SECONDS - started)) -le 2
expect 0 - grep -Eq '^[^ ]*demo\.toml: [0-9.]+ s, 2 channels, .*, stopped by Ctrl-C$' ctrl-c.err

stop_jack

# The demo, cut to 5 s and written as floats for the offline render, and a tone of 1000 Hz: 1 s of
# 44100 Hz holds 1000 whole cycles, so that the player's repeat joins them without a seam.
sed -e 's/^seconds = .*/seconds = 5/' -e 's/^format = .*/format = "float"/' "$examples/demo.toml" >demo.toml
expect 0 '^demo\.wav: 5\.00 s' "$modhost" render demo.toml -o demo.wav
"$numpy_python" - <<'PY'
import numpy as np, wave
tone = np.round(16000 * np.sin(2 * np.pi * 1000 * np.arange(44100) / 44100)).astype('<i2')
with wave.open('tone.wav', 'wb') as out:
    out.setnchannels(2)
    out.setsampwidth(2)
    out.setframerate(44100)
    out.writeframes(np.repeat(tone, 2).tobytes())
PY
cat >tone.toml <<'TOML'
sample_rate = 44100
block_size = 128
seconds = 2

[[module]]
name = "deck"
library = "tapedeck"
"Wave File in" = "tone.wav"
Gate = 10

[output]
channels = ["deck.Output L", "deck.Output R"]
TOML

# record NAME PATCH: plays PATCH on JACK's output while play_record records it into NAME.raw.
record() {
  local name=$1
  shift
  rm -f recorder.out
  "$play_record" "$name.raw" 60 >recorder.out &
  local recorder=$!
  for _ in $(seq 100); do
    grep -q ready recorder.out 2>/dev/null && break
    sleep 0.1
  done
  expect 0 "$@"
  kill -TERM "$recorder"
  wait "$recorder"
}

for rate in 48000 96000; do
  start_jack "$rate"

  expect 0 - "$modhost" play --list-devices
  expect_stdout "^system  \(JACK Audio Connection Kit, 2 channels, $rate Hz\)$"
  cp "$cases_out" devices.txt

  record "demo-$rate" "^modhost: playing at $rate Hz, resampled from 44100 Hz$" \
    "$modhost" play --device system demo.toml
  expect_stderr '^demo\.toml: 5\.00 s, 2 channels, peak .*, played on "system"$'
  # The line that says so and the summary: nothing of the sound system's own chatter.
  expect_stderr_count 2 .
  expect 0 - "$play_resample" demo.wav "$rate" 128 "demo-$rate.expected"
  # The player converts the render's blocks one by one as play_resample does, and JACK passes
  # floats on unchanged, so the two agree to the bit; the tolerance, far below the converter's
  # own 20-bit precision, lets a converter that sums in another order (another processor's
  # vector code) pass, and nothing audible. The recorder joins the playback a few periods late,
  # each channel in a period of its own: up to 0.1 s of silence in place of the stream's start.
  cat >converted-stream.py <<'PY'
import numpy as np, sys
expected = np.fromfile(sys.argv[1], dtype='<f4').reshape(-1, 2)
recorded = np.fromfile(sys.argv[2], dtype='<f4').reshape(-1, 2)
rate = int(sys.argv[3])
tolerance = 2.0 ** -20

# The lag of the stream in the recording: the peak of their cross-correlation.
size = 1 << int(np.ceil(np.log2(len(expected) + len(recorded))))
correlation = np.fft.irfft(np.fft.rfft(recorded[:, 0], size) * np.conj(np.fft.rfft(expected[:, 0], size)), size)
lag = int(np.argmax(correlation))
if lag > size // 2:
    lag -= size
if lag < 0 or lag + len(expected) > len(recorded):
    sys.exit(f'the recording holds only part of the stream (at {lag}: {len(recorded)} frames for {len(expected)})')
stream = recorded[lag:lag + len(expected)]
for channel in range(2):
    heard, wanted = stream[:, channel], expected[:, channel]
    joined = int(np.argmax(heard != 0))
    if joined > rate // 10:
        sys.exit(f'the recording joins channel {channel + 1} of the stream {joined} frames late')
    differs = np.abs(heard[joined:] - wanted[joined:])
    if np.max(differs) > tolerance:
        at = joined + int(np.argmax(differs > tolerance))
        sys.exit(f'channel {channel + 1} of the recording differs from the converted render by up to '
                 f'{np.max(differs)}, from frame {at} of {len(wanted)}')
if np.any(recorded[lag + len(expected):] != 0):
    sys.exit('sound after the end of the stream')
PY
  expect 0 - "$numpy_python" converted-stream.py "demo-$rate.expected" "demo-$rate.raw" "$rate"

  record "tone-$rate" "^modhost: playing at $rate Hz, resampled from 44100 Hz$" \
    "$modhost" play --device system tone.toml
  # The tone's frequency from the peak of its windowed spectrum, between bins by the parabola
  # through the peak's neighbours: a playback at the patch's rate, unconverted, would measure
  # 1000 * rate / 44100 Hz; within 1 Hz is within 2 cents.
  cat >tone-pitch.py <<'PY'
import numpy as np, sys
recorded = np.fromfile(sys.argv[1], dtype='<f4').reshape(-1, 2)[:, 0]
rate = int(sys.argv[2])
sounding = np.nonzero(recorded)[0]
tone = recorded[sounding[0]:sounding[-1] + 1]
if len(tone) < rate:
    sys.exit(f'{len(tone)} frames of the tone recorded, not the 2 s played')
tone = tone[len(tone) // 10:-len(tone) // 10]
level = np.log(np.abs(np.fft.rfft(tone * np.hanning(len(tone)))) + 1e-30)
peak = int(np.argmax(level))
offset = 0.5 * (level[peak - 1] - level[peak + 1]) / (level[peak - 1] - 2 * level[peak] + level[peak + 1])
frequency = (peak + offset) * rate / len(tone)
if abs(frequency - 1000) > 1:
    sys.exit(f'the tone plays at {frequency:.2f} Hz, not 1000 Hz')
PY
  expect 0 - "$numpy_python" tone-pitch.py "tone-$rate.raw" "$rate"

  # A name the system has no output of: one line with the names --list-devices gives.
  expect 2 '^modhost: no audio output is named "nosuch"; the outputs are ".*" \(see play --list-devices\)$' \
    "$modhost" play --device nosuch demo.toml
  expect_stderr_count 1 .
  while read -r name; do
    expect_stderr "\"${name%%  (*}\""
  done <devices.txt

  stop_jack
done

# A null device takes frames as fast as they come: a render that cannot keep up with it is no
# fault, and nothing says it fell behind.
mkdir null-home
echo 'pcm.!default { type null }' >null-home/.asoundrc
expect 0 '^demo\.toml: 5\.00 s, 2 channels, .*, played on "default"$' env HOME="$cases_work/null-home" "$modhost" play demo.toml
expect_stderr_count 1 .

finish_cases
