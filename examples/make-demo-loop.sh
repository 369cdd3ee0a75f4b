#!/usr/bin/env bash
# Makes demo-loop.wav, the sample the demo patch plays: a two-second plucked phrase in 16-bit
# stereo at 22050 Hz, with a sampler (smpl) chunk that loops its second bar. sox plays the notes
# (-R: the same bytes on every run); the smpl chunk is appended here, since sox writes none.
set -euo pipefail
cd "$(dirname "$0")"

rate=22050
notes=(A3 C4 E4 A4 G4 E4 D4 E4)
high=(A4 C5 E5 A5 G5 E5 D5 E5)
parts=()
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for i in "${!notes[@]}"; do
  # Each note 0.25 s: the note mostly left, its octave mostly right.
  sox -R -n -r "$rate" -b 16 -c 2 "$tmp/n$i.wav" synth 0.25 pluck "${notes[$i]}" pluck "${high[$i]}" \
      remix 1v0.8,2v0.2 1v0.2,2v0.8 fade 0 0.25 0.05 gain -3
  parts+=("$tmp/n$i.wav")
done
sox -R "${parts[@]}" "$tmp/phrase.wav"

# The loop: the second bar (the second half of the frames), as sampler loop 0, forward.
python3 - "$tmp/phrase.wav" demo-loop.wav "$rate" <<'PY'
import struct, sys
src, dst, rate = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(src, 'rb').read()
assert data[:4] == b'RIFF' and data[8:12] == b'WAVE'
chunks, pos = [], 12
while pos + 8 <= len(data):
    cid, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
    if cid in (b'fmt ', b'data'):
        chunks.append((cid, data[pos + 8:pos + 8 + size]))
    pos += 8 + size + (size & 1)
frames = len(dict(chunks)[b'data']) // 4
loop_start, loop_end = frames // 2, frames - 1
smpl = struct.pack('<9I', 0, 0, 1000000000 // rate, 60, 0, 0, 0, 1, 0)
smpl += struct.pack('<6I', 0, 0, loop_start, loop_end, 0, 0)
chunks.append((b'smpl', smpl))
body = b''.join(c + struct.pack('<I', len(d)) + d + (b'\0' if len(d) & 1 else b'') for c, d in chunks)
open(dst, 'wb').write(b'RIFF' + struct.pack('<I', 4 + len(body)) + b'WAVE' + body)
PY
echo "wrote $(pwd)/demo-loop.wav"
