#!/usr/bin/env bash
# Runs every test program of a native build under valgrind memcheck: scripts/memcheck.sh BUILD_DIR
# A test counts as a program when ctest starts an executable of the build itself (scripts that
# call other tools are left out). Any memcheck error or definite leak fails the step. The tests'
# own verdicts are ctest's: under valgrind some cannot hold (it computes SSE only with rounding
# to nearest, so the player's round-toward-zero values differ; tests replacing the allocator meet
# valgrind's), so their exit status is shown, not counted. Optional second argument: a regular
# expression limiting the tests, as ctest -R takes it.
set -u
build=${1:?usage: scripts/memcheck.sh BUILD_DIR [REGEX]}
regex=${2:-.}
cd "$(dirname "$0")/.."

mapfile -t tests < <(ctest --test-dir "$build" -R "$regex" --show-only=json-v1 | python3 -c '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    command = t.get("command") or []
    if command and open(command[0], "rb").read(4) == b"\x7fELF":
        directory = next((p["value"] for p in t.get("properties", []) if p["name"] == "WORKING_DIRECTORY"), ".")
        print("\t".join([t["name"], directory] + command))
')

passed=0
failed=0
mkdir -p "$build/memcheck"
for line in "${tests[@]}"; do
  IFS=$'\t' read -r -a fields <<<"$line"
  name=${fields[0]}
  directory=${fields[1]}
  log="$PWD/$build/memcheck/$name.log"
  (cd "$directory" && valgrind --error-exitcode=99 --leak-check=full --quiet --log-file="$log" \
    "${fields[@]:2}" >"$log.out" 2>&1)
  code=$?
  if [ "$code" = 0 ]; then
    passed=$((passed + 1))
    echo "memcheck: $name ok"
  elif [ "$code" != 99 ]; then
    passed=$((passed + 1))
    echo "memcheck: $name ok (no memcheck error; the test itself exited $code under valgrind)"
  else
    failed=$((failed + 1))
    echo "memcheck: $name FAILED - see $log and $log.out"
    tail -n 30 "$log"
  fi
done
echo "memcheck: $passed passed, $failed failed"
[ "$failed" = 0 ]
