#!/usr/bin/env bash
# `make demo`: builds the linux flavour, renders the demo patch with it and plots the equalizer
# setting it uses. The build's own output goes to out/build-linux.log and shows only on failure.
set -euo pipefail
cd "$(dirname "$0")/.."

mkdir -p out
log=out/build-linux.log
if ! { cmake --preset linux && cmake --build --preset linux -j "${JOBS:-$(nproc)}"; } >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "demo: the linux build failed; its whole output is in $log" >&2
  exit 1
fi
modhost=build/linux/bin/modhost
"$modhost" render examples/demo.toml -o out/demo.wav
# The demo's equalizer with its mid band halfway through the sweep (6 V, 880 Hz).
"$modhost" response bandstack "Low Gain=-6" "Mid Cut=6" "Mid BW=1.5" "Mid Gain=9" "Hi Cut=8" "Hi Gain=-6" \
  -o out/demo-eq.svg >/dev/null
echo "demo:     $(pwd)/out/demo.wav"
echo "response: $(pwd)/out/demo-eq.svg"
