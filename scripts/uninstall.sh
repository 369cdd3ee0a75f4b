#!/usr/bin/env bash
# `make uninstall`: removes what `make install` put under PREFIX (and into the LV2 folder), as its
# manifest lists it: every file, then every folder the install made, once it is empty. A folder
# that holds a file of someone else's stays, and is named.
# Usage: uninstall.sh PREFIX
set -uo pipefail
prefix=$(realpath -m "$1")
manifest=$prefix/share/tapedeck-bandstack/install-manifest.txt
if [ ! -f "$manifest" ]; then
  echo "uninstall: nothing of tapedeck-bandstack is installed under $prefix (no $manifest)" >&2
  exit 1
fi
listed=$(cat "$manifest")
removed=0
while read -r file; do
  if [ -e "$file" ] || [ -L "$file" ]; then rm -f "$file" && removed=$((removed + 1)); fi
done < <(sed -n 's/^file //p' <<<"$listed")
folders=0
while read -r folder; do
  if [ -d "$folder" ]; then
    if rmdir "$folder" 2>/dev/null; then folders=$((folders + 1)); else echo "kept $folder: it holds other files"; fi
  fi
done < <(sed -n 's/^folder //p' <<<"$listed")
echo "removed $removed files and $folders folders of tapedeck-bandstack from $prefix"
