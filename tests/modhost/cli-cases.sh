#!/usr/bin/env bash
# modhost as a user meets it: a table of commands with the exit status each must end with and the
# line it must print on standard error, through the real program (under wine for the win32 build).
# Usage: cli-cases.sh EXAMPLES_DIR MODHOST [RUNNER]   e.g. RUNNER = build/win32/wine-run.sh
set -u
examples=$(cd "$1" && pwd)
modhost=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
runner=${3:+$(cd "$(dirname "$3")" && pwd)/$(basename "$3")}
source "$(dirname "$0")/../cases.sh"
cd "$cases_work"
mh() { ${runner:+"$runner"} "$modhost" "$@"; }

# info: choices and defaults by name, ranges in volts.
expect 0 - mh info tapedeck
expect_stdout '^  8  Repeat +in +choice +On +Off, On$'
expect_stdout '^  2  Wave File in +in +text +\.wav file +0x0010$'
expect 0 - mh info bandstack
expect_stdout '^  3  Low Gain +in +signal +0 V +-24 V to 24 V$'

# response: a module the impulse does not pass through is refused; the equalizer is plotted.
expect 2 '^modhost: tapedeck: an impulse on its input "Gate" never reaches its output "Output L"' \
  mh response tapedeck -o deck.svg
expect 1 - test -e deck.svg
expect 0 - mh response bandstack "Mid Gain=6"
expect_stdout '^frequency_hz,magnitude_db$'
expect 2 '^modhost: command line: bandstack\.Mid Gian: no input pin "Mid Gian"' mh response bandstack "Mid Gian=6"

# Patches in the scratch folder; the player's sample beside them.
cp "$examples/demo-loop.wav" .
patch() { # NAME BODY...: NAME.toml from the lines given
  local name=$1
  shift
  printf '%s\n' "$@" >"$name.toml"
}
deck='[[module]]
name = "deck"
library = "tapedeck"
"Wave File in" = "demo-loop.wav"
Gate = 10'
eq='[[module]]
name = "eq"
library = "bandstack"
Input = "deck.Output L"'

# render: the summary on standard error, standard output left free.
patch quiet 'sample_rate = 44100' 'seconds = 1' "$deck" '[output]' 'channels = ["deck.Output L"]'
expect 0 '^quiet\.wav: 1\.00 s, 1 channel, peak -[0-9.]+ dBFS, RMS -[0-9.]+ dBFS, [0-9.]+x real time, [0-9.]+% of it in the modules$' mh render quiet.toml
expect_quiet_stdout
expect_stderr_lacks 'warning'

# Clipping: counted per channel with the peak, once, and the way to lower the level.
patch loud 'sample_rate = 44100' 'seconds = 3' "$deck" "$eq" '"Mid Gain" = 12' '"Low Gain" = 6' '[output]' \
  'channels = ["eq.Output", "deck.Output R"]' 'format = "pcm16"'
expect 0 '^modhost: warning: loud\.wav: clipped at full scale: channel 1 \(eq\.Output\) [0-9]+ samples?, peak \+[0-9.]+ dBFS; lower the level with \[output\] gain_db = -3 or normalize = -1\.0$' \
  mh render loud.toml
expect_stderr_lacks 'channel 2'
expect_stderr_count 1 warning
expect 0 '^loud\.wav: ' mh render loud.toml --quiet
expect_stderr_lacks 'warning'
sed 's/^format = "float"$//; s/^format = "pcm16"$/format = "float"/' loud.toml >loud-float.toml
expect 0 'warning: loud-float\.wav: beyond full scale, which a player clips: channel 1' mh render loud-float.toml

# Output level: a fixed gain, or normalized to a peak, shown in the summary.
sed 's/^format = "pcm16"$/format = "pcm16"\ngain_db = -6/' loud.toml >gain.toml
expect 0 '^gain\.wav: 3\.00 s, 2 channels, peak -[0-9.]+/-[0-9.]+ dBFS, RMS .*, gain -6\.0 dB, [0-9.]+x real time, [0-9.]+% of it in the modules$' mh render gain.toml
expect_stderr_lacks 'warning'
sed 's/^format = "pcm16"$/format = "pcm16"\nnormalize = -1.0/' loud.toml >normal.toml
expect 0 '^normal\.wav: 3\.00 s, 2 channels, peak -1\.0/-[0-9.]+ dBFS, RMS .*, normalized to -1\.0 dBFS \(gain [-+][0-9.]+ dB\), [0-9.]+x real time, [0-9.]+% of it in the modules$' \
  mh render normal.toml
expect_stderr_lacks 'warning'
sed 's/^format = "pcm16"$/format = "pcm16"\nnormalize = -1.0\ngain_db = 2/' loud.toml >both.toml
expect 2 '^modhost: both\.toml:[0-9]+: output\.normalize: give gain_db or normalize, not both' mh render both.toml
sed 's/^format = "pcm16"$/format = "pcm16"\nnormalize = 3/' loud.toml >high.toml
expect 2 '^modhost: high\.toml:[0-9]+: output\.normalize: normalize is the peak in dBFS, between -120 and 0' mh render high.toml

# Equalizer controls at exactly 0 V from the start, constant or automated, named with their line.
patch zero 'sample_rate = 44100' 'seconds = 0.5' "$deck" "$eq" '"Mid Cut" = 0' '"Low Slope" = [[0, 0], [0.2, 5]]' \
  '"Hi Cut" = 0.001' '[output]' 'channels = ["eq.Output"]'
expect 0 '^modhost: warning: zero\.toml:12: eq\.Mid Cut: exactly 0 V from the start, which the equalizer takes as never set: the band keeps its start-up value of 4 V \(220 Hz\) until the control changes; any other value, such as 0\.001 V, takes effect at once$' \
  mh render zero.toml
expect_stderr '^modhost: warning: zero\.toml:13: eq\.Low Slope: exactly 0 V from the start.* value of 8 V until'
expect_stderr_lacks 'Hi Cut|Mid Gain'
expect 0 '^zero\.wav' mh render zero.toml -q
expect_stderr_lacks 'warning'

# A file above the patch's rate, told once however many players read it.
python3 - <<'PY'
import struct
frames, rate = 9600, 96000
data = b''.join(struct.pack('<hh', (i * 37) % 2000 - 1000, 0) for i in range(frames))
header = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16)
open('fast96k.wav', 'wb').write(header + b'data' + struct.pack('<I', len(data)) + data)
PY
patch fast 'sample_rate = 44100' 'seconds = 0.2' '[[module]]' 'name = "a"' 'library = "tapedeck"' \
  '"Wave File in" = "fast96k.wav"' 'Gate = 10' '[[module]]' 'name = "b"' 'library = "tapedeck"' '"Wave File in" = "fast96k.wav"' \
  '[output]' 'channels = ["a.Output L", "b.Output L"]'
expect 0 '^modhost: warning: fast\.toml:6: a\.Wave File in: the file runs at 96000 Hz, above the patch.s 44100 Hz: the player skips through it without filtering first, so what it holds above 22050 Hz folds back as audible aliasing' \
  mh render fast.toml
expect_stderr_count 1 'folds back'
sed 's/^sample_rate = 44100$/sample_rate = 96000/' fast.toml >fast96.toml
expect 0 '^fast96\.wav' mh render fast96.toml
expect_stderr_lacks 'warning'

# -o -: the WAVE stream on standard output, the same samples as the file, sizes "unknown", and no
# file named "-".
for format in pcm16 pcm24 float; do
  sed "s/^format = .*/format = \"$format\"/" loud.toml >stream.toml
  expect 0 '^standard output: 3\.00 s, 2 channels' mh render stream.toml -o -
  cp "$cases_out" stream.wav
  expect 0 '^stream-file\.wav: 3\.00 s' mh render stream.toml -o stream-file.wav
  expect 0 - python3 - stream.wav stream-file.wav <<'PY'
import struct, sys
def chunks(data):
    pos, found = 12, {}
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
        found[cid] = (size, data[pos + 8:pos + 8 + size])
        pos += 8 + size + (size & 1)
    return found
stream, whole = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
s, w = chunks(stream), chunks(whole)
assert stream[:4] == b'RIFF' and struct.unpack('<I', stream[4:8])[0] == 0xFFFFFFFF, 'RIFF size'
assert s[b'data'][0] == 0xFFFFFFFF, 'data size'
assert s[b'fmt '][1][:16] == w[b'fmt '][1][:16], 'fmt'
assert s[b'data'][1] == w[b'data'][1], 'samples differ'
PY
done
expect 1 - test -e -
expect 1 - test -e -.partial

# info: each pin's meaning, and the formula of the unit a patch may give it in.
expect 0 - mh info bandstack
expect_stdout '^  7  Mid Cut: Centre of the second peak .* In a patch also "100 Hz" or "2\.5 kHz": volts = 5 \+ log2\(Hz / 440\)'
expect_stdout '^  3  Low Gain: .* "6 dB": volts = dB, held to -24 dB to \+24 dB\.$'
expect 0 - mh info tapedeck
expect_stdout '^  6  Pitch: .* "\+7 st" or "-12 st" from the file.s own speed: volts = 5 \+ semitones / 12\.$'

# Sums: two decks added in a channel are, sample for sample in float, the sum of their separate
# renders; an input takes a sum too, and a list of points and outputs is refused in words.
decks() { # NAME CHANNELS: decks a (at 5 V) and b (at 5.5 V) for a second, in float
  patch "$1" 'sample_rate = 44100' 'seconds = 1' '[[module]]' 'name = "a"' 'library = "tapedeck"' \
    '"Wave File in" = "demo-loop.wav"' 'Gate = 10' '[[module]]' 'name = "b"' 'library = "tapedeck"' \
    '"Wave File in" = "demo-loop.wav"' 'Gate = 10' 'Pitch = 5.5' '[output]' "channels = $2" 'format = "float"'
}
decks deck-a '["a.Output L"]'
decks deck-b '["b.Output L"]'
decks decks-summed '[["a.Output L", "b.Output L"], { sum = ["a.Output L", "b.Output L"], gain_db = [-6, -6] }]'
expect 0 '^deck-a\.wav: 1\.00 s' mh render deck-a.toml
expect 0 '^deck-b\.wav: 1\.00 s' mh render deck-b.toml
expect 0 '^decks-summed\.wav: 1\.00 s, 2 channels' mh render decks-summed.toml
expect 0 - python3 - deck-a.wav deck-b.wav decks-summed.wav <<'PY'
import struct, sys
def floats(path):
    data = open(path, 'rb').read()
    at = data.index(b'data') + 8
    return struct.unpack('<%df' % ((len(data) - at) // 4), data[at:])
f32 = lambda x: struct.unpack('<f', struct.pack('<f', x))[0]
a, b, both = floats(sys.argv[1]), floats(sys.argv[2]), floats(sys.argv[3])
half = 10 ** (-6 / 20)
assert len(both) == 2 * len(a) == 2 * len(b)
assert all(both[2 * i] == f32(a[i] + b[i]) for i in range(len(a))), 'sum'
assert all(both[2 * i + 1] == f32(a[i] * half + b[i] * half) for i in range(len(a))), 'sum at -6 dB'
assert sum(1 for i in range(len(a)) if a[i] and b[i]) > len(a) // 2, 'both decks play'
PY
decks mixed '["a.Output L"]'
printf '%s\n' '[[module]]' 'name = "eq"' 'library = "bandstack"' 'Input = ["a.Output L", [0, 5]]' >>mixed.toml
expect 2 '^modhost: mixed\.toml:[0-9]+: eq\.Input: a list holds either \[seconds, value\] points \(an automation\) or "module\.pin" outputs \(a sum\), not both$' \
  mh render mixed.toml

# Units: "1 kHz" on Mid Cut writes the bits its volts write; a value in another unit is refused.
units() { # NAME CUT
  patch "$1" 'sample_rate = 44100' 'seconds = 1' "$deck" "$eq" "\"Mid Cut\" = $2" '"Mid Gain" = "9 dB"' '[output]' \
    'channels = ["eq.Output"]' 'format = "float"'
}
units cut-hz '"1 kHz"'
units cut-volts "$(python3 -c 'import math, struct; print(repr(struct.unpack("<f", struct.pack("<f", (math.log2(1000 / 440) + 5) / 10))[0] * 10))')"
expect 0 '^cut-hz\.wav' mh render cut-hz.toml
expect 0 '^cut-volts\.wav' mh render cut-volts.toml
expect 0 - cmp cut-hz.wav cut-volts.wav
units cut-db '"6 dB"'
expect 2 '^modhost: cut-db\.toml:12: eq\.Mid Cut: "6 dB" is in the wrong unit: this pin takes volts or a value in Hz or kHz$' \
  mh render cut-db.toml

# Values outside what a pin acts on: one warning each, naming the pin, the value and what the
# module does with it; --quiet silences them.
patch ranges 'sample_rate = 44100' 'seconds = 0.5' "$deck" 'Pitch = 12' 'Rewind = 1e40' "$eq" '"Low Gain" = 100' \
  '"Mid Gain" = [[0, "3 dB"], [0.2, "30 dB"]]' '[output]' 'channels = ["eq.Output"]'
expect 0 '^modhost: warning: ranges\.toml:8: deck\.Pitch: 12 V lies outside the range the pin acts on: the player leaves its speed as it was \(at the start, the file.s own speed\)' \
  mh render ranges.toml
expect_stderr '^modhost: warning: ranges\.toml:9: deck\.Rewind: 1e\+40 V lies outside the range the pin acts on: a pin holds at most 3\.40282e\+39 V, so the module reads it as infinite$'
expect_stderr '^modhost: warning: ranges\.toml:14: eq\.Low Gain: 100 V lies outside the range the pin acts on: the equalizer holds it at \+24 dB$'
expect_stderr '^modhost: warning: ranges\.toml:15: eq\.Mid Gain: "30 dB" lies outside the range of its unit; it is held at \+24 dB$'
expect_stderr_count 4 'lies outside'
expect 0 '^ranges\.wav' mh render ranges.toml -q
expect_stderr_lacks warning
sed 's/^Gate = 10$/Gate = 1e40/' quiet.toml >gate.toml
expect 0 '^modhost: warning: gate\.toml:7: deck\.Gate: 1e\+40 V lies outside .* reads it as infinite: the player takes it as on$' \
  mh render gate.toml

# Rates: a patch and response take the same whole rates.
sed 's/^sample_rate = 44100$/sample_rate = 44100.5/' quiet.toml >half-hz.toml
expect 2 '^modhost: half-hz\.toml:1: sample_rate: the sample rate is a whole number of Hz from 1000 to 768000$' \
  mh render half-hz.toml
expect 2 '^modhost: --rate: the sample rate is a whole number of Hz from 1000 to 768000, as in a patch$' \
  mh response bandstack --rate 44100.5
expect 0 - mh response bandstack "Mid Cut=500 Hz" --rate 1000
expect_stdout '^frequency_hz,magnitude_db$'

# A reverse pass from the file's first frame with nothing to rewind it is told, with the remedy;
# the recipe that rewinds first is not.
patch reverse 'sample_rate = 44100' 'seconds = 0.5' "$deck" 'Direction = "Rev"' 'Repeat = "Off"' '[output]' \
  'channels = ["deck.Output L"]'
expect 0 '^modhost: warning: reverse\.toml:8: deck\.Direction: Rev from the file.s first frame with Repeat Off and nothing to rewind it: the player stops after one sample\. Put the position at the end first with Rewind = \{ pulses = \[0\.0\] \}' \
  mh render reverse.toml
sed 's/^Repeat = "Off"$/&\nRewind = { pulses = [0.0] }/' reverse.toml >rewound.toml
expect 0 '^rewound\.wav: 0\.50 s, 1 channel, peak -[0-9.]+ dBFS' mh render rewound.toml
expect_stderr_lacks warning
expect 0 '^reverse-one-shot\.wav' mh render "$examples/reverse-one-shot.toml" -o reverse-one-shot.wav
expect_stderr_lacks warning

# --set: keys over the patch's own, in its own terms; a repeating list written once.
expect 0 '^quiet\.wav: 0\.25 s, 1 channel' mh render quiet.toml --set seconds=0.25 --set 'deck.Pitch=+7 st'
expect 2 '^modhost: quiet\.toml: --set deck\.Pich: no input pin "Pich"' mh render quiet.toml --set deck.Pich=6
expect 2 '^modhost: quiet\.toml: --set desk\.Pitch: no module "desk" in the patch$' mh render quiet.toml --set desk.Pitch=6
expect 2 '^modhost: quiet\.toml: --set deck\.Pich: no input pin "Pich"' mh play quiet.toml --set deck.Pich=6
expect 2 '^modhost: quiet\.toml: --set seconds: an override is KEY=VALUE, such as seconds=30 or deck\.Pitch=6$' \
  mh render quiet.toml --set seconds
expect 0 '^modhost: warning: quiet\.toml: --set deck\.Pitch: 12 V lies outside the range the pin acts on' \
  mh render quiet.toml --set deck.Pitch=12
patch melody 'sample_rate = 44100' 'seconds = 2' "$deck" '"Gate Mode" = "Trigger"' \
  'Rewind = { pulses = [0, 0.25], repeat_every = 0.5 }' \
  'Pitch = { ramp = "step", points = [[0, "0 st"], [0.25, "+7 st"]], repeat_every = 0.5, repeat_count = 3 }' \
  '[output]' 'channels = ["deck.Output L"]'
expect 0 '^melody\.wav: 2\.00 s' mh render melody.toml
expect_stderr_lacks warning
sed 's/repeat_count = 3/repeat_count = 0/' melody.toml >melody0.toml
expect 2 '^modhost: melody0\.toml:10: deck\.Pitch: repeat_count is how many passes in all, a whole number from 1$' \
  mh render melody0.toml

# play: the patch is checked before any device is opened; the win32 build plays nothing.
expect 2 '^modhost: nosuch\.toml: cannot read the patch file' mh play nosuch.toml
expect 2 '^modhost: both\.toml:[0-9]+: output\.normalize: give gain_db or normalize, not both' mh play both.toml
if [ -n "$runner" ]; then
  expect 1 '^modhost: this build of modhost plays no audio; render the patch to a file and play that$' mh play quiet.toml
fi

finish_cases
