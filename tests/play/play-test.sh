#!/usr/bin/env bash
# `modhost play` on a machine without a sound card: a JACK server with its dummy driver, started
# here, paces the playback in real time, and ALSA's default device, set up in a home folder of the
# test's own, records every sample the program plays on its way to JACK. The stream must be the
# offline render of the same patch, sample for sample, between the silence the device path adds
# before and after; Ctrl-C must stop the playback at once, with exit status 130.
# Usage: play-test.sh EXAMPLES_DIR MODHOST
set -u
examples=$(cd "$1" && pwd)
modhost=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
source "$(dirname "$0")/../cases.sh"
cd "$cases_work"

# A server of a name of its own, so that test runs side by side never meet.
export JACK_DEFAULT_SERVER=modhost-play-test-$$
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 512 >jackd.log 2>&1 &
jackd_pid=$!
trap 'kill "$jackd_pid" 2>/dev/null; wait "$jackd_pid" 2>/dev/null; rm -rf "$cases_work"' EXIT
if ! jack_wait --wait --timeout 10 >/dev/null 2>&1; then
  cat jackd.log
  echo "FAIL: the JACK server with the dummy driver did not start"
  exit 1
fi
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
expect 0 - python3 - steps.wav played.raw <<'PY'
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

finish_cases
