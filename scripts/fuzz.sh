#!/usr/bin/env bash
# Builds the WAVE reader's fuzz target (the fuzz preset: clang, libFuzzer and the sanitizers) and
# runs it for FUZZ_SECONDS (default 300) on the seed corpus. New inputs go to
# build/fuzz/corpus-wave, findings to build/fuzz/findings; more arguments go to the fuzzer (e.g.
# -jobs=4 -workers=4). FUZZ_DIR moves the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-300}
out=${FUZZ_DIR:-build/fuzz}
mkdir -p "$out/corpus-wave" "$out/findings" "$out/tmp"
out=$(cd "$out" && pwd)
seeds=$PWD/fuzz/corpus/wave
export TMPDIR=$out/tmp

cmake --preset fuzz -B "$out" >/dev/null
cmake --build "$out" -j "${JOBS:-$(nproc)}" --target wave_file_fuzz

# From the build folder: parallel jobs write their logs (fuzz-N.log) into the working folder.
cd "$out"
bin/wave_file_fuzz -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$out/findings/" "${@}" "$out/corpus-wave" "$seeds"
