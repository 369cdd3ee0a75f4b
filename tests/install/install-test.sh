#!/usr/bin/env bash
# Installs a build into a fresh prefix and runs modhost from there as a user meets it: from a
# folder outside the checkout, with a clean environment. Module names are found in the install
# folder, through a link to modhost on PATH, through MODHOST_MODULE_PATH and --module-path, and a
# name that is found nowhere lists every folder searched, in order.
# Usage: install-test.sh BUILD_DIR   (a win32 build's modhost.exe runs under the build's wine-run.sh)
set -u
build=$(cd "$1" && pwd)
source "$(dirname "$0")/../cases.sh"
prefix=$cases_work/prefix
cmake --install "$build" --prefix "$prefix" >"$cases_work/install.log" 2>&1 \
  || { cat "$cases_work/install.log"; echo "FAIL: cmake --install $build"; exit 1; }
mkdir -p "$cases_work/home" "$cases_work/elsewhere" "$cases_work/links" "$cases_work/lonely"
cd "$cases_work/elsewhere"
examples=$prefix/share/tapedeck-bandstack/examples
modules=$prefix/lib/tapedeck-bandstack

if [ -x "$build/wine-run.sh" ]; then
  suffix=dll
  program=$prefix/bin/modhost.exe
  run() { env -i PATH=/usr/bin:/bin HOME="$cases_work/home" "${extra[@]}" "$build/wine-run.sh" "$@"; }
else
  suffix=so
  program=$prefix/bin/modhost
  run() { env -i PATH=/usr/bin:/bin HOME="$cases_work/home" "${extra[@]}" "$@"; }
fi
extra=()

# What the install put in place.
for file in "$program" "$modules/tapedeck.$suffix" "$modules/bandstack.$suffix" "$examples/demo.toml" \
            "$examples/demo-loop.wav" "$prefix/share/doc/tapedeck-bandstack/QUICKSTART.md" \
            "$prefix/share/doc/tapedeck-bandstack/tapedeck.md" "$prefix/share/doc/tapedeck-bandstack/bandstack.md"; do
  expect 0 - test -f "$file"
done

# Every command takes module names, found in the install folder.
expect 0 - run "$program" info tapedeck
expect_stdout '^Identifier: +VL_Tapeloom2\+$'
expect 0 - run "$program" info bandstack --format markdown
expect_stdout '^\| 16 \| Output \| out \| signal'
expect 0 '^demo\.wav: 12\.00 s, 2 channels' run "$program" render "$examples/demo.toml" -o demo.wav
expect 0 - run "$program" response bandstack "Mid Gain=6" -o eq.svg
expect 0 - run "$program" validate bandstack --strictness 1
expect_stdout '^[0-9]+ passed, 0 failed$'

# A copy of the program alone finds nothing, and says where it looked: its own folder and the
# install folder beside it, after the folders it was given.
cp "$program" "$cases_work/lonely/"
lonely=$cases_work/lonely/$(basename "$program")
expect 3 "^modhost: no module library tapedeck\.$suffix in the module path \(" run "$lonely" info tapedeck
expect 3 "demo\.toml:[0-9]+: deck\.library: no module library tapedeck\.$suffix in the module path" \
  run "$lonely" render "$examples/demo.toml" -o demo.wav
expect 3 "no module library bandstack\.$suffix in the module path" run "$lonely" response bandstack
expect 3 "no module library bandstack\.$suffix in the module path" run "$lonely" validate bandstack
extra=(MODHOST_MODULE_PATH="$modules")
expect 0 - run "$lonely" info tapedeck
expect 0 '^demo\.wav: 12\.00 s' run "$lonely" render "$examples/demo.toml" -o demo.wav
extra=()
expect 0 - run "$lonely" info --module-path "$modules" tapedeck
expect 0 - run "$lonely" validate bandstack --strictness 1 --module-path "$modules"

if [ "$suffix" = so ]; then
  # The folder of the real program counts, not that of a link to it.
  ln -s "$program" "$cases_work/links/modhost"
  expect 0 - env -i PATH="$cases_work/links:/usr/bin:/bin" HOME="$cases_work/home" modhost info tapedeck
  expect 0 '^trigger\.wav: ' env -i PATH="$cases_work/links:/usr/bin:/bin" HOME="$cases_work/home" modhost render \
    "$examples/trigger-until-silent.toml" -o trigger.wav
  # The order of the search: --module-path, MODHOST_MODULE_PATH (a list), the program's folder,
  # the install folder.
  extra=(MODHOST_MODULE_PATH="$cases_work/b:$cases_work/c")
  expect 3 "in the module path \($cases_work/a, $cases_work/b, $cases_work/c, $cases_work/lonely, $cases_work/lib/tapedeck-bandstack\)" \
    run "$lonely" info --module-path "$cases_work/a" nosuch
  extra=()
fi

finish_cases
