#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer and the sanitizers) and runs each in
# turn for FUZZ_SECONDS (default 300) on its seeds, fuzz/corpus/NAME, after its findings turned
# regression inputs, fuzz/regressions/NAME (any of them failing stops the script). New inputs go
# to build/fuzz/corpus-NAME, findings to build/fuzz/findings-NAME; more arguments go to every
# fuzzer (e.g. -jobs=4 -workers=4). FUZZ_TARGETS picks targets by NAME (default all), FUZZ_DIR
# moves the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${FUZZ_SECONDS:-300}
out=${FUZZ_DIR:-build/fuzz}
# NAME and the fuzz target's executable.
declare -A executables=([wave]=wave_file_fuzz [modules]=module_exports_fuzz [patches]=patch_fuzz [lv2]=lv2_fuzz)
read -r -a names <<<"${FUZZ_TARGETS:-wave modules patches lv2}"
mkdir -p "$out/tmp"
out=$(cd "$out" && pwd)
export TMPDIR=$out/tmp

build=()
for name in "${names[@]}"; do
  [ -n "${executables[$name]:-}" ] || { echo "fuzz.sh: no fuzz target named $name" >&2; exit 2; }
  build+=("${executables[$name]}")
done
cmake --preset fuzz -B "$out" >/dev/null
cmake --build "$out" -j "${JOBS:-$(nproc)}" --target "${build[@]}"

for name in "${names[@]}"; do
  fuzzer=$out/bin/${executables[$name]}
  regressions=$root/fuzz/regressions/$name
  if compgen -G "$regressions/*" >/dev/null; then
    echo "== $name: the regression inputs"
    "$fuzzer" -rss_limit_mb=2048 -timeout=10 "$regressions"/*
  fi
  echo "== $name: $seconds s"
  mkdir -p "$out/corpus-$name" "$out/findings-$name"
  # From the build folder: parallel jobs write their logs (fuzz-N.log) into the working folder.
  (cd "$out" && "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$out/findings-$name/" "${@}" "$out/corpus-$name" "$root/fuzz/corpus/$name")
done
