#!/usr/bin/env bash
# Checks a module DLL as the host application will meet it: it exports exactly the names the host
# looks up, unmangled, and imports nothing but Windows system DLLs.
# Usage: check-dll.sh OBJDUMP DLL EXPORT...
set -u
objdump=$1 dll=$2
shift 2
expected=$(printf '%s\n' "$@" | sort)

dump=$("$objdump" -p "$dll") || { echo "cannot read $dll"; exit 1; }
exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' \
  | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]\+\([^[:space:]]\+\)$/\1/p' | sort)
imports=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)

status=0
if [ "$exports" != "$expected" ]; then
  echo "$dll exports:"; printf '  %s\n' $exports
  echo "expected:"; printf '  %s\n' $expected
  status=1
fi
# The system's own DLLs, present on every Windows installation.
system='^(kernel32|user32|advapi32|msvcrt|ntdll|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
for dll_name in $imports; do
  if ! printf '%s\n' "$dll_name" | grep -Eq "$system"; then
    echo "$dll imports $dll_name, which is not a Windows system DLL"
    status=1
  fi
done
[ $status = 0 ] && echo "$(basename "$dll"): exports $(echo $exports), imports $(echo $imports)"
exit $status
