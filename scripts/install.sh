#!/usr/bin/env bash
# `make install`: installs a build under PREFIX and says where things went, and what to do when
# PREFIX/bin is not on PATH. The LV2 bundles go where LV2 hosts look: into ~/.lv2 for a prefix in
# the home folder (the default, ~/.local), into PREFIX/lib/lv2 for any other, unless
# LV2_INSTALL_DIR names a folder.
# Usage: install.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1
prefix=$2
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
home=$(cd "$HOME" 2>/dev/null && pwd || echo "$HOME")
case "$prefix/" in
  "$home"/*) lv2=${LV2_INSTALL_DIR:-$home/.lv2} ;;
  *) lv2=${LV2_INSTALL_DIR:-$prefix/lib/lv2} ;;
esac
LV2_INSTALL_DIR=$lv2 cmake --install "$build" --prefix "$prefix" >/dev/null
echo "installed modhost in $prefix/bin, the modules in $prefix/lib/tapedeck-bandstack"
echo "the LV2 plug-ins and their presets in $lv2"
echo "examples in $prefix/share/tapedeck-bandstack/examples, guides in $prefix/share/doc/tapedeck-bandstack"
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "$prefix/bin is not on your PATH: add it (export PATH=\"$prefix/bin:\$PATH\") to type modhost alone" ;;
esac
case "$lv2" in
  "$home/.lv2" | /usr/lib/lv2 | /usr/local/lib/lv2) ;;
  *) echo "LV2 hosts do not look in $lv2: add it to LV2_PATH" \
          "(export LV2_PATH=\"$lv2:\${LV2_PATH:-\$HOME/.lv2:/usr/local/lib/lv2:/usr/lib/lv2}\")" ;;
esac
