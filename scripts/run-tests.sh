#!/usr/bin/env bash
# Everything `make test` runs: each flavour configured, built and tested with ctest, then the checks
# that need more than one flavour or a tool around the build. One summary line per stage.
set -u
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
mkdir -p out
summary=()
failed=0
passed_stages=0
failed_stages=0

# stage NAME LOG COMMAND...: runs the command with its output in LOG, records one summary line.
stage() {
  local name=$1 log=$2
  shift 2
  echo "== $name"
  local start=$SECONDS
  "$@" >"$log" 2>&1
  local status=$?
  local took="$((SECONDS - start)) s"
  local line
  line=$(grep -E 'tests passed|[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
  if [ $status != 0 ]; then
    failed=1
    tail -n 60 "$log"
    summary+=("$name: FAILED${line:+ ($line)} - see $log [$took]")
    failed_stages=$((failed_stages + 1))
  else
    summary+=("$name: ${line:-ok} [$took]")
    passed_stages=$((passed_stages + 1))
  fi
  return $status
}

build_and_test() {
  local preset=$1
  cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs" && ctest --preset "$preset" -j "$jobs"
}

for preset in linux linux-san win32; do
  stage "$preset" "out/test-$preset.log" build_and_test "$preset"
done

stage "validate on linux-san" out/test-validate-san.log scripts/validate.sh build/linux-san
stage "validate under wine" out/test-validate-wine.log scripts/validate.sh build/win32 wine
# The integration tests: every program that drives the modules through their exports.
stage "memcheck" out/test-memcheck.log \
  scripts/memcheck.sh build/linux 'tapedeck_exports|player_test|player_render|bandstack_entry|bandstack_binding_test|equalizer_module|modhost_render|lv2_tapedeck_host|lv2_bandstack_host'
# Every fuzz target: its regression inputs, then a short run on its seeds.
stage "fuzz smoke (every target, 12 s each)" out/test-fuzz.log env FUZZ_SECONDS=12 FUZZ_DIR=build/fuzz-smoke scripts/fuzz.sh
stage "linux vs win32: modhost info" out/test-cross-info.log tests/cross/compare-info.sh build/linux build/win32
stage "linux vs win32: renders" out/test-cross-render.log bash tests/modhost/cross-render.sh build/linux build/win32
stage "release package" out/test-dist.log scripts/check-dist.sh build/linux build/win32

echo
echo "Summary"
printf '  %s\n' "${summary[@]}"
echo "stages: $passed_stages passed, $failed_stages failed"
exit $failed
