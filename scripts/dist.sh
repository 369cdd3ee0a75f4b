#!/usr/bin/env bash
# `make dist`: the release downloads, from the linux and win32 builds.
#   dist/tapedeck-bandstack-VERSION-win32.zip           the two DLLs for the host and modhost.exe beside
#                                                        them, with the examples and the guides
#   dist/tapedeck-bandstack-VERSION-linux-x86_64.tar.gz  the .so files, modhost and the LV2 bundles,
#                                                        with the examples and the guides
# Each carries a user's quick-start as QUICKSTART.md (the developers' README stays in the tree).
# VERSION is the CMake project version, as the build recorded it. The guides are the checked-in
# ones, and only once they match what the linux build's modules do.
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

# guides FOLDER QUICKSTART: the guides in Markdown with their pictures, each as one HTML page, and
# the platform's quick-start.
guides() {
  mkdir -p "$1/docs/images"
  cp docs/tapedeck.md docs/bandstack.md "$1/docs/"
  cp docs/images/*.svg "$1/docs/images/"
  for guide in tapedeck bandstack; do
    "$python" scripts/guides/guide_html.py "docs/$guide.md" "$1/docs/$guide.html"
  done
  cp "docs/$2" "$1/QUICKSTART.md"
  cp LICENSE CHANGELOG.md "$1/"
}

# examples FOLDER: the example patches and the sample they play.
examples() {
  mkdir -p "$1/examples"
  cp examples/*.toml examples/*.wav "$1/examples/"
}

# checksums FOLDER: SHA256SUMS of every file in it, by relative path.
checksums() {
  (cd "$1" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum > SHA256SUMS)
}

# Fixed times and order, so that the same inputs give the same archive bytes.
stamp() { find "$1" -exec touch -h -d '2026-01-01 00:00:00 UTC' {} +; }

mkdir -p dist

win=$stage/$name-win32
mkdir -p "$win"
cp "$win32/bin/tapedeck.dll" "$win32/bin/bandstack.dll" "$win32/bin/modhost.exe" "$win/"
examples "$win"
guides "$win" quickstart-windows.md
checksums "$win"
stamp "$win"
rm -f "dist/$name-win32.zip"
(cd "$stage" && find "$name-win32" | LC_ALL=C sort | TZ=UTC zip -q -X -D "$root/dist/$name-win32.zip" -@)

lin=$stage/$name-linux-x86_64
mkdir -p "$lin/bin"
cp "$linux/bin/tapedeck.so" "$linux/bin/bandstack.so" "$linux/bin/modhost" "$lin/bin/"
# The LV2 bundles (the presets' too) as they install under a prefix: lib/lv2/NAME.lv2.
mkdir -p "$lin/lib/lv2"
cp -r "$linux/lib/lv2/tapedeck.lv2" "$linux/lib/lv2/bandstack.lv2" "$linux/lib/lv2/bandstack-presets.lv2" "$lin/lib/lv2/"
examples "$lin"
guides "$lin" quickstart-linux.md
checksums "$lin"
stamp "$lin"
tar --sort=name --owner=0 --group=0 --numeric-owner -C "$stage" -czf "dist/$name-linux-x86_64.tar.gz" "$name-linux-x86_64"

echo "dist/$name-win32.zip"
echo "dist/$name-linux-x86_64.tar.gz"
