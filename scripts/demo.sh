#!/usr/bin/env bash
# `make demo`: renders the demo patch with the linux build and plots the equalizer setting it uses.
set -euo pipefail
cd "$(dirname "$0")/.."

modhost=build/linux/bin/modhost
mkdir -p out
"$modhost" render examples/demo.toml -o out/demo.wav
# The demo's equalizer with its mid band halfway through the sweep (6 V, 880 Hz).
"$modhost" response bandstack "Low Gain=-6" "Mid Cut=6" "Mid BW=1.5" "Mid Gain=9" "Hi Cut=8" "Hi Gain=-6" \
  -o out/demo-eq.svg >/dev/null
echo "demo:     $(pwd)/out/demo.wav"
echo "response: $(pwd)/out/demo-eq.svg"
