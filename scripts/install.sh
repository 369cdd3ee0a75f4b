#!/usr/bin/env bash
# `make install`: installs a build under PREFIX and says where things went, and what to do when
# PREFIX/bin is not on PATH.
# Usage: install.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1
prefix=$2
cmake --install "$build" --prefix "$prefix" >/dev/null
prefix=$(cd "$prefix" && pwd)
echo "installed modhost in $prefix/bin, the modules in $prefix/lib/tapedeck-bandstack"
echo "examples in $prefix/share/tapedeck-bandstack/examples, guides in $prefix/share/doc/tapedeck-bandstack"
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "$prefix/bin is not on your PATH: add it (export PATH=\"$prefix/bin:\$PATH\") to type modhost alone" ;;
esac
