#!/usr/bin/env bash
# Configures, builds and tests each flavour in turn, then prints one line per flavour.
set -u
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
mkdir -p out
summary=()
failed=0
for preset in linux linux-san win32; do
  log=out/test-$preset.log
  echo "== $preset: configure and build"
  if ! { cmake --preset "$preset" >"$log" 2>&1 && cmake --build --preset "$preset" -j "$jobs" >>"$log" 2>&1; }; then
    tail -n 40 "$log"
    summary+=("$preset: build failed (see $log)")
    failed=1
    continue
  fi
  echo "== $preset: test"
  ctest --preset "$preset" -j "$jobs" >>"$log" 2>&1
  status=$?
  grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|tests failed|^The following|^\s+[0-9]+ - ' "$log"
  line=$(grep -E 'tests passed|tests failed' "$log" | tail -n 1)
  if [ "$status" != 0 ]; then failed=1; tail -n 80 "$log"; fi
  summary+=("$preset: ${line:-no tests ran}")
done
echo
echo "Summary"
printf '  %s\n' "${summary[@]}"
exit $failed
