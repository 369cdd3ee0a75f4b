#!/usr/bin/env bash
# Installs what the project builds and tests with, on a Debian machine, as root.
#   install-deps.sh         everything: the three flavours, their tests, benchmarks, the package check
#   install-deps.sh linux   the linux flavour alone: what `make demo` and `make install` need
#                           (python3-markdown: the build writes the HTML guides)
# Idempotent: when every package is present it only checks and returns. Not as root, it names the
# missing packages and the command that installs them.
set -euo pipefail

linux=(
  cmake make g++ pkg-config python3
  googletest libgtest-dev libbenchmark-dev
  libsndfile1-dev libtomlplusplus-dev libcli11-dev portaudio19-dev libsoxr-dev
  lv2-dev liblilv-dev python3-markdown
)
rest=(
  git
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386
  sndfile-programs sox alsa-utils
  clang libclang-rt-14-dev valgrind
  lilv-utils sordi jalv ardour
  zip unzip bash-completion
  jackd2 libasound2-plugins libjack-jackd2-dev python3-numpy
  python3-pil chromium
)
case "${1:-all}" in
  linux) packages=("${linux[@]}") ;;
  all) packages=("${linux[@]}" "${rest[@]}") ;;
  *) echo "usage: install-deps.sh [linux]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  foreign=""
  for p in "${missing[@]}"; do
    case $p in *:i386) foreign="sudo dpkg --add-architecture i386 && " ;; esac
  done
  echo "missing Debian packages: ${missing[*]}" >&2
  echo "install them as root: ${foreign}sudo apt-get update && sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "installing ${#missing[@]} Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
