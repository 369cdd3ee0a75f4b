#!/usr/bin/env bash
# Builds the release downloads from finished linux and win32 builds and checks them as a user
# would meet them: exactly the listed files, and of the source tree only files git tracks (a
# render and a patch of a user's own lie in examples/ while the packages are made, and must stay
# out); checksums that match; DLLs that a 32-bit Windows host can load (exports and imports); HTML
# pages that render with their plots and whose in-page links land; LV2 bundles in the tarball that
# lv2_validate accepts and lv2apply runs; the Linux programs stripped, with their debug part in the
# debug tarball, and needing no system package but those the quick-start names; the quick-starts'
# own commands, as written, in a clean folder under a fresh home folder (the zip's under wine's
# command prompt); and modhost run from each unpacked download, outside the checkout and with the
# source's WAVE corpus out of its reach.
# Usage: check-dist.sh [LINUX_BUILD [WIN32_BUILD]]   (default build/linux and build/win32)
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
linux=${1:-build/linux}
win32=${2:-build/win32}
objdump=i686-w64-mingw32-objdump
python=/usr/bin/python3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
source tests/cases.sh

# What a user leaves in examples/ after following the README: a render and a patch of their own.
strays=(examples/check-dist-stray-render.wav examples/check-dist-stray-patch.toml)
trap 'rm -f "${strays[@]}"; rm -rf "$cases_work"' EXIT
cp examples/demo-loop.wav "${strays[0]}"
cp examples/demo.toml "${strays[1]}"
bash scripts/dist.sh "$linux" "$win32" || { echo "FAIL: make dist"; echo "0 passed, 1 failed"; exit 1; }
rm -f "${strays[@]}"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
name=tapedeck-bandstack-$version
zip=dist/$name-win32.zip
tarball=dist/$name-linux-x86_64.tar.gz
debug_tarball=dist/$name-linux-x86_64-debug.tar.gz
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

release_files() { grep -v '^#' cmake/release-files.txt | sed "s|^|$1/|"; }

# tracked_only LABEL LISTED TOP BUILT...: every file of the archive under TOP/ is a file git
# tracks, at its path in the tree, or one of the built files named (paths under TOP/).
tracked_only() {
  checks=$((checks + 1))
  local label=$1 listed=$2 top=$3
  shift 3
  local tracked foreign
  tracked=$(git ls-files | sed "s|^|$top/|"; printf "$top/%s\n" "$@")
  foreign=$(comm -23 <(printf '%s\n' "$listed" | LC_ALL=C sort) <(printf '%s\n' "$tracked" | LC_ALL=C sort))
  if [ -z "$foreign" ]; then
    echo "$label: every file is tracked by git or built"
  else
    fail "$label carries files that git does not track and the build did not make:"
    printf '  %s\n' $foreign
  fi
}

# The list of release files names every tracked example, so that none is left out.
checks=$((checks + 1))
unlisted=$(comm -23 <(git ls-files 'examples/*.toml' 'examples/*.wav' | LC_ALL=C sort) \
                    <(grep -v '^#' cmake/release-files.txt | LC_ALL=C sort))
if [ -z "$unlisted" ]; then
  echo "cmake/release-files.txt names every tracked example"
else
  fail "tracked examples missing from cmake/release-files.txt: $unlisted"
fi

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

# fresh_home NAME: an empty home folder, as a new account has, whose default audio output is
# ALSA's null device (a machine without a sound card, where `play` has somewhere to play).
fresh_home() {
  mkdir -p "$work/$1"
  echo 'pcm.!default { type null }' >"$work/$1/.asoundrc"
  echo "$work/$1"
}

# The win32 zip.
zip_built=(bandstack.dll modhost.exe tapedeck.dll QUICKSTART.html SHA256SUMS docs/tapedeck.html docs/bandstack.html)
expected=$( (printf "$name-win32/%s\n" "${zip_built[@]}"; release_files "$name-win32") | LC_ALL=C sort)
listed=$(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort)
expect_files "$(basename "$zip")" "$listed" "$expected"
tracked_only "$(basename "$zip")" "$listed" "$name-win32" "${zip_built[@]}"
unzip -q "$zip" -d "$work/zip"
checksums_match "$work/zip/$name-win32"
pictures_present "$work/zip/$name-win32"
checks=$((checks + 2))
tests/dll/check-dll.sh "$objdump" "$work/zip/$name-win32/tapedeck.dll" getModuleProperties makeModule \
  || fail "tapedeck.dll in the zip"
tests/dll/check-dll.sh "$objdump" "$work/zip/$name-win32/bandstack.dll" main || fail "bandstack.dll in the zip"
checks=$((checks + 1))
"$python" tests/docs/check-html.py "$work/zip/$name-win32/QUICKSTART.html" "$work/zip/$name-win32/docs/tapedeck.html" \
  "$work/zip/$name-win32/docs/bandstack.html" || fail "the HTML pages in the zip"

# The Linux tarball.
lin=$name-linux-x86_64
elf_files=(bin/modhost bin/tapedeck.so bin/bandstack.so lib/lv2/tapedeck.lv2/tapedeck.so lib/lv2/bandstack.lv2/bandstack.so)
tar_built=("${elf_files[@]}" lib/lv2/{tapedeck,bandstack}.lv2/manifest.ttl lib/lv2/tapedeck.lv2/tapedeck.ttl lib/lv2/tapedeck.lv2/presets.ttl
           lib/lv2/bandstack.lv2/bandstack.ttl lib/lv2/bandstack-presets.lv2/{manifest.ttl,bandstack.ttl,bandstack-stereo.ttl}
           share/man/man1/modhost.1 SHA256SUMS docs/tapedeck.html docs/bandstack.html)
expected=$( (printf "$lin/%s\n" "${tar_built[@]}" QUICKSTART.md; release_files "$lin") | LC_ALL=C sort)
listed=$(tar -tzf "$tarball" | grep -v '/$' | LC_ALL=C sort)
expect_files "$(basename "$tarball")" "$listed" "$expected"
# QUICKSTART.md is docs/quickstart-linux.md under the name a user looks for.
tracked_only "$(basename "$tarball")" "$(printf '%s\n' "$listed" | sed "s|^$lin/QUICKSTART.md\$|$lin/docs/quickstart-linux.md|")" \
  "$lin" "${tar_built[@]}"
mkdir -p "$work/tar"
tar -xzf "$tarball" -C "$work/tar"
checks=$((checks + 1))
cmp -s "$work/tar/$lin/QUICKSTART.md" docs/quickstart-linux.md || fail "the tarball's QUICKSTART.md is not docs/quickstart-linux.md"
checksums_match "$work/tar/$lin"
checks=$((checks + 1))
"$python" tests/docs/check-html.py "$work/tar/$lin/docs/tapedeck.html" "$work/tar/$lin/docs/bandstack.html" \
  || fail "the HTML guides in the tarball"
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

# Stripped, each with its debug part in the debug tarball, where its debuglink and build id lead.
expected=$(printf "$lin/%s.debug\n" "${elf_files[@]}" | LC_ALL=C sort)
expect_files "$(basename "$debug_tarball")" "$(tar -tzf "$debug_tarball" | grep -v '/$' | LC_ALL=C sort)" "$expected"
tar -xzf "$debug_tarball" -C "$work/tar"
build_id() { readelf -n "$1" 2>/dev/null | sed -n 's/^ *Build ID: //p'; }
for file in "${elf_files[@]}"; do
  checks=$((checks + 1))
  packed=$work/tar/$lin/$file
  if readelf -S "$packed" | grep -q '\.debug_info'; then
    fail "$file in the tarball still carries its debug part"
  elif [ "$(readelf -p .gnu_debuglink "$packed" 2>/dev/null | sed -n 's/^ *\[ *0\] *//p')" != "$(basename "$file").debug" ]; then
    fail "$file in the tarball names no debuglink $(basename "$file").debug"
  elif ! readelf -S "$packed.debug" | grep -q '\.debug_info' \
       || [ -z "$(build_id "$packed")" ] || [ "$(build_id "$packed")" != "$(build_id "$packed.debug")" ]; then
    fail "$file.debug in the debug tarball is not the debug part of $file"
  else
    echo "$file: stripped ($(stat -c %s "$packed") bytes), its debug part beside it in the debug tarball"
  fi
done

# The system packages the programs need: those of the libraries they link, found as this machine
# has them, must be the ones the quick-start names (besides those every Debian system has).
named=$("$python" tests/quickstart-commands.py --packages "$work/tar/$lin/QUICKSTART.md" | LC_ALL=C sort)
# A library a program names itself (its NEEDED entries), where the loader finds it.
needed=$(for file in "${elf_files[@]}"; do
  packed=$work/tar/$lin/$file
  readelf -d "$packed" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | while read -r library; do
    path=$(ldd "$packed" | awk -v name="$library" '$1 == name {print $3}')
    { dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null; } | sed -n '1s/:.*//p'
  done
done | grep -vxE 'libc6|libstdc\+\+6|libgcc-s1' | LC_ALL=C sort -u)
checks=$((checks + 1))
if [ -n "$needed" ] && [ "$needed" = "$named" ]; then
  echo "QUICKSTART.md names the system packages the programs need: $(echo $needed)"
else
  fail "the programs need the packages [$(echo $needed)], the quick-start installs [$(echo $named)]"
fi

# The quick-starts' own commands, as written, each download alone in a clean folder, a fresh
# account's home and PATH.
checks=$((checks + 1))
mkdir -p "$work/fresh"
cp "$tarball" "$debug_tarball" "$work/fresh/"
"$python" tests/quickstart-commands.py "$work/tar/$lin/QUICKSTART.md" >"$work/quickstart.sh"
home=$(fresh_home fresh-home)
if (cd "$work/fresh" && hidden env -i PATH=/usr/bin:/bin HOME="$home" bash -e "$work/quickstart.sh") \
     >"$work/quickstart.log" 2>&1 && [ -s "$work/fresh/$lin/demo.wav" ] && [ -s "$work/fresh/$lin/eq.svg" ]; then
  echo "QUICKSTART.md: its $(wc -l <"$work/quickstart.sh") commands work as written on a fresh account"
else
  fail "QUICKSTART.md's commands, run as written on a fresh account:"
  sed 's/^/  /' "$work/quickstart.log" | tail -n 30
fi
[ -d "$win32/wineprefix" ] || "$win32/wine-run.sh" --fresh
wine_runner=$(cd "$win32" && pwd)/wine-run.sh
checks=$((checks + 1))
mkdir -p "$work/fresh-zip"
(cd "$work/fresh-zip" && unzip -q "$root/$zip")
# The lines as typed at a command prompt: a batch file that stops at the first that fails.
"$python" tests/quickstart-commands.py "$work/fresh-zip/$name-win32/QUICKSTART.html" \
  | sed 's/$/\r\nif errorlevel 1 exit \/b 1\r/' >"$work/fresh-zip/$name-win32/quickstart.bat"
home=$(fresh_home fresh-zip-home)
if (cd "$work/fresh-zip/$name-win32" && hidden env -i PATH=/usr/bin:/bin HOME="$home" "$wine_runner" cmd /c quickstart.bat) \
     >"$work/quickstart-zip.log" 2>&1 && [ -s "$work/fresh-zip/$name-win32/demo.wav" ]; then
  echo "QUICKSTART.html: its commands work as written at a command prompt under wine"
else
  fail "QUICKSTART.html's commands, run as written at a command prompt under wine:"
  sed 's/^/  /' "$work/quickstart-zip.log" | tail -n 30
fi

# modhost from each download as a user runs it: from the unpacked folder, with a clean
# environment and the checkout hidden, modules by name, an example rendered, a module validated
# with the files the checks write themselves.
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
