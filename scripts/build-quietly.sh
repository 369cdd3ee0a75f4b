#!/usr/bin/env bash
# Configures a preset and builds the targets named, with the build's own output in
# out/build-PRESET.log (shown only on failure) and one progress line in its place: updated in
# place on a terminal, else a line at the start and one at the end.
# Usage: build-quietly.sh PRESET WHAT TARGET...   (WHAT: the words of the progress line)
set -uo pipefail
cd "$(dirname "$0")/.."
preset=$1
what=$2
shift 2
mkdir -p out
log=out/build-$preset.log
if [ -t 2 ]; then
  progress() { printf '\rbuilding %s: %s' "$what" "$1" >&2; }
else
  progress() { :; }
  echo "building $what (the build's output goes to $log)" >&2
fi
progress "configuring"
{ cmake --preset "$preset" && cmake --build --preset "$preset" -j "${JOBS:-$(nproc)}" --target "$@"; } 2>&1 \
  | tee "$log" | while IFS= read -r line; do
      [[ $line =~ ^\[\ *([0-9]+)%\] ]] && progress "${BASH_REMATCH[1]}%"
    done
status=${PIPESTATUS[0]}
[ -t 2 ] && printf '\r\033[K' >&2
if [ "$status" != 0 ]; then
  tail -n 40 "$log" >&2
  echo "the $preset build failed; its whole output is in $log" >&2
  exit 1
fi
echo "built $what" >&2
