#!/usr/bin/env bash
# `modhost info` of each module prints the same bytes from the Linux build and from the win32
# build under wine.
# Usage: compare-info.sh LINUX_BUILD WIN32_BUILD
set -u
linux=$1 win32=$2
status=0
for module in tapedeck bandstack; do
  native=$("$linux/bin/modhost" info --about "$linux/bin/$module.so") || { echo "$module: linux modhost info failed"; status=1; continue; }
  emulated=$("$win32/wine-run.sh" "$win32/bin/modhost.exe" info --about "$win32/bin/$module.dll") \
    || { echo "$module: win32 modhost info failed"; status=1; continue; }
  if [ "$native" == "$emulated" ]; then
    echo "$module: modhost info identical on linux and win32"
  else
    echo "$module: modhost info differs between linux and win32:"
    diff <(printf '%s\n' "$native") <(printf '%s\n' "$emulated") | head -n 20
    status=1
  fi
done
exit $status
