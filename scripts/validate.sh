#!/usr/bin/env bash
# Runs `modhost validate` on both module libraries of one build: scripts/validate.sh BUILD_DIR [wine]
# With "wine" the build is the win32 one and runs under wine, in the build's own prefix.
# STRICTNESS (default 5) and SEED (default 1) pass through; the reader's fuzz corpus is played
# besides the files the checks write themselves. Ends with "N passed, M failed" over both
# libraries and exits 1 when any check failed.
set -u
build=${1:?usage: scripts/validate.sh BUILD_DIR [wine]}
mode=${2:-native}
strictness=${STRICTNESS:-5}
seed=${SEED:-1}
cd "$(dirname "$0")/.."

if [ "$mode" = wine ]; then
  suffix=dll
  [ -d "$build/wineprefix" ] || "$build/wine-run.sh" --fresh
  run=("$build/wine-run.sh" "$build/bin/modhost.exe")
else
  suffix=so
  run=("$build/bin/modhost")
fi

passed=0
failed=0
status=0
for module in tapedeck bandstack; do
  log=$(mktemp)
  "${run[@]}" validate "$build/bin/$module.$suffix" --strictness "$strictness" --seed "$seed" \
    --files "$(pwd)/fuzz/corpus/wave" 2>&1 | tee "$log"
  code=${PIPESTATUS[0]}
  [ "$code" = 0 ] || status=1
  counts=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n 1)
  if [ -z "$counts" ]; then
    echo "validate: $module ended without its summary (exit status $code)"
    failed=$((failed + 1))
  else
    passed=$((passed + ${counts%% passed*}))
    failed=$((failed + $(echo "$counts" | sed -E 's/.*, ([0-9]+) failed/\1/')))
  fi
  rm -f "$log"
done
echo "validate ($mode, strictness $strictness, seed $seed): $passed passed, $failed failed"
exit $status
