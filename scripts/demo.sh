#!/usr/bin/env bash
# `make demo`: builds what the demo runs (modhost and the two module libraries of the linux
# flavour, quietly, with a progress line), renders the demo patch with it and plots the equalizer
# setting it uses.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-quietly.sh linux "modhost and the modules" modhost tapedeck bandstack
modhost=build/linux/bin/modhost
"$modhost" render examples/demo.toml -o out/demo.wav
# The demo's equalizer with its mid band halfway through the sweep (6 V, 880 Hz).
"$modhost" response bandstack "Low Gain=-6" "Mid Cut=6" "Mid BW=1.5" "Mid Gain=9" "Hi Cut=8" "Hi Gain=-6" \
  -o out/demo-eq.svg >/dev/null
echo "demo:     $(pwd)/out/demo.wav"
echo "response: $(pwd)/out/demo-eq.svg"
