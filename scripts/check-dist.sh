#!/usr/bin/env bash
# Builds the release downloads from finished linux and win32 builds and checks them as a user
# would meet them: exactly the listed files, checksums that match, DLLs that a 32-bit Windows host
# can load (exports and imports), HTML guides that render with their plots, LV2 bundles in the
# tarball that lv2_validate accepts and lv2apply runs, and modhost run from each unpacked download
# (the zip's modhost.exe under wine), outside the checkout and with the source's WAVE corpus out of
# its reach.
# Usage: check-dist.sh [LINUX_BUILD [WIN32_BUILD]]   (default build/linux and build/win32)
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
linux=${1:-build/linux}
win32=${2:-build/win32}
objdump=i686-w64-mingw32-objdump
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
source tests/cases.sh

bash scripts/dist.sh "$linux" "$win32" || { echo "FAIL: make dist"; echo "0 passed, 1 failed"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
name=tapedeck-bandstack-$version
zip=dist/$name-win32.zip
tarball=dist/$name-linux-x86_64.tar.gz
work=$cases_work
checks=0

# expect_files LABEL LISTED EXPECTED: the archive holds exactly the expected files.
expect_files() {
  checks=$((checks + 1))
  if [ "$2" == "$3" ]; then
    echo "$1: holds exactly the listed files"
  else
    fail "$1 holds other files than listed:"
    diff <(printf '%s\n' "$3") <(printf '%s\n' "$2") | sed 's/^/  /'
  fi
}

guide_files() {
  printf '%s\n' "$1/CHANGELOG.md" "$1/LICENSE" "$1/QUICKSTART.md" "$1/SHA256SUMS" \
    "$1/docs/bandstack.html" "$1/docs/bandstack.md" "$1/docs/tapedeck.html" "$1/docs/tapedeck.md"
  for svg in docs/images/*.svg; do echo "$1/$svg"; done
}

# checksums_match FOLDER: SHA256SUMS names every other file and each sum matches.
checksums_match() {
  checks=$((checks + 1))
  local listed present
  listed=$(sed 's/^[0-9a-f]*  //' "$1/SHA256SUMS" | LC_ALL=C sort)
  present=$(cd "$1" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)
  if [ "$listed" != "$present" ]; then
    fail "$(basename "$1"): SHA256SUMS does not name exactly the other files"
  elif (cd "$1" && sha256sum --quiet -c SHA256SUMS); then
    echo "$(basename "$1"): checksums match"
  else
    fail "$(basename "$1"): checksums differ"
  fi
}

# pictures_present FOLDER: every picture a Markdown guide shows is in the download.
pictures_present() {
  checks=$((checks + 1))
  local missing=0
  for guide in "$1"/docs/*.md; do
    for picture in $(grep -o '](images/[^)]*)' "$guide" | sed 's/^](//; s/)$//'); do
      [ -f "$1/docs/$picture" ] || { fail "$guide shows $picture, which is missing"; missing=1; }
    done
  done
  if [ $missing = 0 ]; then echo "$(basename "$1"): every picture of the Markdown guides is there"; fi
}

example_files() {
  for f in examples/*.toml examples/*.wav; do echo "$1/$f"; done
}

# hidden COMMAND...: runs COMMAND with the source's fuzz corpus hidden behind an empty folder where
# the system lets a user make a mount namespace, so that no file of the source tree can stand in
# for one a download lacks; elsewhere it runs as it is.
hidden() {
  if unshare --user --map-root-user --mount true 2>/dev/null; then
    unshare --user --map-root-user --mount bash -c 'mount -t tmpfs none "$0" && exec "$@"' "$root/fuzz" "$@"
  else
    "$@"
  fi
}

# The win32 zip.
expected=$( (printf '%s\n' "$name-win32/bandstack.dll" "$name-win32/modhost.exe" "$name-win32/tapedeck.dll"
             example_files "$name-win32"; guide_files "$name-win32") | LC_ALL=C sort)
listed=$(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort)
expect_files "$(basename "$zip")" "$listed" "$expected"
unzip -q "$zip" -d "$work/zip"
checksums_match "$work/zip/$name-win32"
pictures_present "$work/zip/$name-win32"
checks=$((checks + 2))
tests/dll/check-dll.sh "$objdump" "$work/zip/$name-win32/tapedeck.dll" getModuleProperties makeModule \
  || fail "tapedeck.dll in the zip"
tests/dll/check-dll.sh "$objdump" "$work/zip/$name-win32/bandstack.dll" main || fail "bandstack.dll in the zip"
checks=$((checks + 1))
/usr/bin/python3 tests/docs/check-html.py "$work/zip/$name-win32/docs/tapedeck.html" \
  "$work/zip/$name-win32/docs/bandstack.html" || fail "the HTML guides in the zip"

# The Linux tarball.
lin=$name-linux-x86_64
expected=$( (printf '%s\n' "$lin/bin/bandstack.so" "$lin/bin/modhost" "$lin/bin/tapedeck.so"
             for b in tapedeck bandstack; do printf '%s\n' "$lin/lib/lv2/$b.lv2/"{manifest.ttl,$b.ttl,$b.so}; done
             printf '%s\n' "$lin/lib/lv2/bandstack-presets.lv2/"{manifest.ttl,bandstack.ttl,bandstack-stereo.ttl}
             example_files "$lin"; guide_files "$lin") | LC_ALL=C sort)
listed=$(tar -tzf "$tarball" | grep -v '/$' | LC_ALL=C sort)
expect_files "$(basename "$tarball")" "$listed" "$expected"
mkdir -p "$work/tar"
tar -xzf "$tarball" -C "$work/tar"
checksums_match "$work/tar/$lin"
checks=$((checks + 1))
if tests/lv2/validate-bundles.sh "$work/tar/$lin/lib/lv2" >"$work/validate.log" 2>&1 \
    && sox -V1 -n -r 44100 -c 1 -t wav -e float -b 32 "$work/noise.wav" synth 0.1 pinknoise \
    && LV2_PATH="$work/tar/$lin/lib/lv2:/usr/lib/lv2" lv2apply -c mid_gain 6 -i "$work/noise.wav" \
         -o "$work/eq.wav" urn:tapedeck-bandstack:bandstack; then
  echo "$(basename "$tarball"): the LV2 bundles validate, and lv2apply runs bandstack.lv2 from them"
else
  fail "$(basename "$tarball"): the LV2 bundles in the tarball"
  cat "$work/validate.log"
fi

# modhost from each download as a user runs it: from the unpacked folder, with a clean
# environment and the checkout hidden, modules by name, an example rendered, a module validated
# with the files the checks write themselves.
[ -d "$win32/wineprefix" ] || "$win32/wine-run.sh" --fresh
wine_runner=$(cd "$win32" && pwd)/wine-run.sh
cd "$work/zip/$name-win32"
wine_run() { hidden env -i PATH=/usr/bin:/bin HOME="$work" "$wine_runner" "$@"; }
expect 0 '^demo\.wav: 12\.00 s, 2 channels' wine_run modhost.exe render examples/demo.toml -o demo.wav
expect 0 - wine_run modhost.exe info tapedeck
expect_stdout '^Identifier: +VL_Tapeloom2\+$'
expect 0 - wine_run modhost.exe response bandstack "Mid Gain=6" -o eq.svg
expect 0 - wine_run modhost.exe validate tapedeck --strictness 1
expect_stdout '^[0-9]+ passed, 0 failed$'
cd "$work/tar/$lin"
tar_run() { hidden env -i PATH="$work/tar/$lin/bin:/usr/bin:/bin" HOME="$work" "$@"; }
expect 0 '^loop\.wav: ' tar_run modhost render examples/loop-through-eq.toml -o loop.wav
expect 0 - tar_run modhost info tapedeck
expect_stdout '^Identifier: +VL_Tapeloom2\+$'
expect 0 - tar_run modhost validate tapedeck --strictness 1
expect_stdout '^[0-9]+ passed, 0 failed$'
cd "$root"

passed=$((checks - failures + cases_passed))
failed=$((failures + cases_failed))
echo "$passed passed, $failed failed"
[ $failed = 0 ]
