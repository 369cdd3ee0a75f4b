#!/usr/bin/env bash
# Renders the example patches with the linux build and with modhost.exe and the DLLs under wine,
# and compares the samples: identical for patches of the player alone, within 1e-6 where the
# equalizer's math library calls may round differently in the last bit.
# Usage: tests/modhost/cross-render.sh LINUX_BUILD_DIR WIN32_BUILD_DIR
set -euo pipefail
linux=$(cd "$1" && pwd)
win32=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# patch, tolerance (0: bit-identical)
checks=(
  "pitch-steps 0"
  "trigger-until-silent 0"
  "demo 1e-6"
)
status=0
for check in "${checks[@]}"; do
  read -r name tolerance <<<"$check"
  # The same patch, written as 32-bit floats so that no rounding to integers hides a difference.
  sed -e 's/^format = .*/format = "float"/' -e "s|\"demo-loop.wav\"|\"$root/examples/demo-loop.wav\"|" \
    "$root/examples/$name.toml" >"$work/$name.toml"
  "$linux/bin/modhost" render "$work/$name.toml" -o "$work/$name-linux.wav" >/dev/null
  "$win32/wine-run.sh" "$win32/bin/modhost.exe" render "$work/$name.toml" -o "$work/$name-win32.wav" >/dev/null
  if ! python3 - "$work/$name-linux.wav" "$work/$name-win32.wav" "$tolerance" "$name" <<'PY'; then status=1; fi
import array, struct, sys

def samples(path):
    data = open(path, 'rb').read()
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
        if cid == b'fmt ':
            fmt = struct.unpack('<HHIIHH', data[pos + 8:pos + 24])
        elif cid == b'data':
            body = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    assert fmt and fmt[0] == 3 and fmt[5] == 32, f'{path}: not 32-bit float'
    return fmt[1], array.array('f', body)

(ca, a), (cb, b) = samples(sys.argv[1]), samples(sys.argv[2])
tolerance, name = float(sys.argv[3]), sys.argv[4]
if ca != cb or len(a) != len(b):
    sys.exit(f'{name}: the builds wrote {len(a) // ca} and {len(b) // cb} frames of {ca} and {cb} channels')
worst = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
differing = sum(1 for x, y in zip(a, b) if x != y)
if worst > tolerance:
    sys.exit(f'{name}: {differing} samples differ, by up to {worst:g} (allowed {tolerance:g})')
print(f'{name}: {len(a) // ca} frames, {differing} samples differ, by up to {worst:g}')
PY
done
exit $status
