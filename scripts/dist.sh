#!/usr/bin/env bash
# `make dist`: the release downloads, from the linux and win32 builds.
#   dist/tapedeck-bandstack-VERSION-win32.zip                 the two DLLs for the host and modhost.exe
#                                                              beside them, the examples and the guides,
#                                                              the quick-start as QUICKSTART.html
#   dist/tapedeck-bandstack-VERSION-linux-x86_64.tar.gz       the .so files, modhost (stripped), its man
#                                                              page and the LV2 bundles, the examples and
#                                                              the guides, the quick-start as QUICKSTART.md
#   dist/tapedeck-bandstack-VERSION-linux-x86_64-debug.tar.gz the debug part of each stripped file, at the
#                                                              same place in the same folder (NAME.debug),
#                                                              which the stripped file names in its debuglink
# Of the source tree they carry the files listed in cmake/release-files.txt and the platform's
# quick-start, nothing else; the rest is built: the programs, and the HTML pages and man page the
# linux build wrote. VERSION is the CMake project version, as the build recorded it. The guides
# are the checked-in ones, and only once they match what the linux build's modules do.
# Usage: dist.sh [LINUX_BUILD [WIN32_BUILD]]   (default build/linux and build/win32)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
linux=${1:-build/linux}
win32=${2:-build/win32}
python=/usr/bin/python3

version_of() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"; }
version=$(version_of "$linux")
[ -n "$version" ] || { echo "dist: no project version in $linux/CMakeCache.txt" >&2; exit 1; }
[ "$(version_of "$win32")" = "$version" ] || { echo "dist: $linux and $win32 were configured from different versions" >&2; exit 1; }

"$python" scripts/guides/update.py --check "$linux"

name=tapedeck-bandstack-$version
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# source_files FOLDER: the listed files of the source tree, at their paths.
source_files() {
  local file
  grep -v '^#' cmake/release-files.txt | while read -r file; do
    mkdir -p "$1/$(dirname "$file")"
    cp "$file" "$1/$file"
  done
}

# html_guides FOLDER: the guides as the linux build made them, one HTML page each.
html_guides() { cp "$linux/docs/tapedeck.html" "$linux/docs/bandstack.html" "$1/docs/"; }

# checksums FOLDER: SHA256SUMS of every file in it, by relative path.
checksums() {
  (cd "$1" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum > SHA256SUMS)
}

# strip_to DEBUG_FOLDER FILE...: each file stripped of its debug part, which goes to the same path
# under DEBUG_FOLDER as FILE.debug, named by FILE's debuglink so that a debugger finds it beside.
strip_to() {
  local debug=$1 file
  shift
  for file in "$@"; do
    mkdir -p "$debug/$(dirname "$file")"
    objcopy --only-keep-debug "$file" "$debug/$file.debug"
    chmod -x "$debug/$file.debug"
    objcopy --strip-debug --strip-unneeded --add-gnu-debuglink="$debug/$file.debug" "$file"
  done
}

# Fixed times and order, so that the same inputs give the same archive bytes.
stamp() { find "$1" -exec touch -h -d '2026-01-01 00:00:00 UTC' {} +; }
pack() {  # pack FOLDER ARCHIVE.tar.gz
  tar --sort=name --owner=0 --group=0 --numeric-owner -C "$(dirname "$1")" -czf "$2" "$(basename "$1")"
}

mkdir -p dist

win=$stage/$name-win32
mkdir -p "$win"
cp "$win32/bin/tapedeck.dll" "$win32/bin/bandstack.dll" "$win32/bin/modhost.exe" "$win/"
source_files "$win"
html_guides "$win"
cp "$linux/docs/quickstart-windows.html" "$win/QUICKSTART.html"
checksums "$win"
stamp "$win"
rm -f "dist/$name-win32.zip"
(cd "$stage" && find "$name-win32" | LC_ALL=C sort | TZ=UTC zip -q -X -D "$root/dist/$name-win32.zip" -@)

lin=$stage/$name-linux-x86_64
mkdir -p "$lin/bin" "$lin/share/man/man1"
cp "$linux/bin/tapedeck.so" "$linux/bin/bandstack.so" "$linux/bin/modhost" "$lin/bin/"
cp "$linux/share/man/man1/modhost.1" "$lin/share/man/man1/"
# The LV2 bundles (the presets' too) as they install under a prefix: lib/lv2/NAME.lv2.
mkdir -p "$lin/lib/lv2"
cp -r "$linux/lib/lv2/tapedeck.lv2" "$linux/lib/lv2/bandstack.lv2" "$linux/lib/lv2/bandstack-presets.lv2" "$lin/lib/lv2/"
source_files "$lin"
html_guides "$lin"
cp docs/quickstart-linux.md "$lin/QUICKSTART.md"
debug=$stage/debug/$name-linux-x86_64
(cd "$lin" && strip_to "$debug" bin/modhost bin/tapedeck.so bin/bandstack.so lib/lv2/*.lv2/*.so)
checksums "$lin"
stamp "$lin"
stamp "$debug"
pack "$lin" "dist/$name-linux-x86_64.tar.gz"
pack "$debug" "dist/$name-linux-x86_64-debug.tar.gz"

echo "dist/$name-win32.zip"
echo "dist/$name-linux-x86_64.tar.gz"
echo "dist/$name-linux-x86_64-debug.tar.gz"
