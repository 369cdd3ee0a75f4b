#!/usr/bin/env bash
# `make install`: installs a build under PREFIX and says where things went, and what to do when
# PREFIX/bin is not on PATH. The LV2 bundles go where LV2 hosts look: into ~/.lv2 for a prefix in
# the home folder (the default, ~/.local), into PREFIX/lib/lv2 for any other, unless
# LV2_INSTALL_DIR names a folder.
# What the install put in place, every file and every folder it made, is listed in
# PREFIX/share/tapedeck-bandstack/install-manifest.txt for `make uninstall` (scripts/uninstall.sh);
# an install over an earlier one removes the files of that one that this one no longer has.
# The programs and libraries install stripped of their debug part (the build keeps it).
# Usage: install.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1
prefix=$(realpath -m "$2")
home=$(realpath -m "$HOME")
case "$prefix/" in
  "$home"/*) lv2=${LV2_INSTALL_DIR:-$home/.lv2} ;;
  *) lv2=${LV2_INSTALL_DIR:-$prefix/lib/lv2} ;;
esac
lv2=$(realpath -m "$lv2")
manifest=$prefix/share/tapedeck-bandstack/install-manifest.txt

# A trial install into a staging folder names the files and folders; the folders that do not exist
# yet are the ones this install makes.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage LV2_INSTALL_DIR=$lv2 cmake --install "$build" --prefix "$prefix" --strip >/dev/null
files=$( (cd "$stage" && find . ! -type d | sed 's|^\.||'; echo "$manifest") | LC_ALL=C sort -u)
made=$(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\.||' | while read -r folder; do
         [ -d "$folder" ] || echo "$folder"
       done)
if [ -f "$manifest" ]; then
  made=$(printf '%s\n' "$made"; sed -n 's/^folder //p' "$manifest" | while read -r folder; do
           [ -d "$folder" ] && echo "$folder"
         done)
  sed -n 's/^file //p' "$manifest" | LC_ALL=C sort | comm -23 - <(printf '%s\n' "$files") | while read -r old; do
    rm -f "$old"
  done
fi

LV2_INSTALL_DIR=$lv2 cmake --install "$build" --prefix "$prefix" --strip >/dev/null
mkdir -p "$(dirname "$manifest")"
{ printf '%s\n' "$files" | sed 's/^/file /'
  printf '%s\n' "$made" | grep . | LC_ALL=C sort -ru | sed 's/^/folder /'
} >"$manifest"

echo "installed modhost in $prefix/bin, the modules in $prefix/lib/tapedeck-bandstack"
echo "the LV2 plug-ins and their presets in $lv2"
echo "examples in $prefix/share/tapedeck-bandstack/examples, guides (Markdown and HTML) in $prefix/share/doc/tapedeck-bandstack"
echo "the man page in $prefix/share/man/man1, bash completion in $prefix/share/bash-completion/completions"
echo "start with $prefix/share/doc/tapedeck-bandstack/QUICKSTART.md; make uninstall (with the same PREFIX) removes it all"
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "$prefix/bin is not on your PATH: add it (export PATH=\"$prefix/bin:\$PATH\") to type modhost alone" ;;
esac
case "$lv2" in
  "$home/.lv2" | /usr/lib/lv2 | /usr/local/lib/lv2) ;;
  *) echo "LV2 hosts do not look in $lv2: add it to LV2_PATH" \
          "(export LV2_PATH=\"$lv2:\${LV2_PATH:-\$HOME/.lv2:/usr/local/lib/lv2:/usr/lib/lv2}\")" ;;
esac
