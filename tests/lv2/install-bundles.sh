#!/usr/bin/env bash
# The bundles installed as a user and a system get them. cmake --install into a fresh prefix puts
# the plug-ins' bundles, each with exactly its manifest, its description and its library, and the
# presets' bundle in PREFIX/lib/lv2. `make install`'s script with the default prefix (~/.local, in
# a home folder made for the test) puts them in ~/.lv2, where LV2 hosts find them with no LV2_PATH
# set, and says so; with a prefix outside the home folder, in PREFIX/lib/lv2.
# Usage: install-bundles.sh BUILD_FOLDER WORK_FOLDER
set -u
build=${1:?usage: install-bundles.sh BUILD_FOLDER WORK_FOLDER}
work=$2
install_script=$(cd "$(dirname "$0")/../../scripts" && pwd)/install.sh
prefix=$work/prefix
home=$work/home
rm -rf "$prefix" "$home" "$work/system"
mkdir -p "$work" "$home"
passed=0
failed=0
verdict() {  # verdict CONDITION_STATUS TEXT
  if [ "$1" = 0 ]; then echo "$2"; passed=$((passed + 1)); else echo "FAIL: $2"; failed=$((failed + 1)); fi
}
# bundles_in FOLDER WHERE: the three bundles in FOLDER, each with exactly its files.
bundles_in() {
  local name files listed
  for name in tapedeck bandstack bandstack-presets; do
    case $name in
      bandstack-presets) files="./bandstack.ttl ./bandstack-stereo.ttl ./manifest.ttl" ;;
      tapedeck) files="./tapedeck.so ./tapedeck.ttl ./manifest.ttl ./presets.ttl" ;;
      *) files="./$name.so ./$name.ttl ./manifest.ttl" ;;
    esac
    listed=$(cd "$1/$name.lv2" 2>/dev/null && find . -type f | LC_ALL=C sort | tr '\n' ' ')
    [ "$listed" = "$(printf '%s\n' $files | LC_ALL=C sort | tr '\n' ' ')" ]
    verdict $? "$2: $name.lv2 holds exactly its files (found: $listed)"
  done
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
verdict $? "cmake --install into $prefix"
bundles_in "$prefix/lib/lv2" "cmake --install"

HOME=$home bash "$install_script" "$build" "$home/.local" >"$work/user.log" 2>&1
verdict $? "make install's script with the default prefix"
bundles_in "$home/.lv2" "user install"
grep -qx "the LV2 plug-ins and their presets in $home/.lv2" "$work/user.log"
verdict $? "the user install says where the bundles went"
[ ! -e "$home/.local/lib/lv2" ]
verdict $? "the user install leaves no bundle under the prefix"
# What an LV2 host of the user finds: lilv's own default path, ~/.lv2 first.
found=$(env -u LV2_PATH HOME="$home" lv2ls | grep -c '^urn:tapedeck-bandstack:')
[ "$found" -ge 3 ]
verdict $? "lv2ls with no LV2_PATH finds the three plug-ins in ~/.lv2 (found $found)"
env -u LV2_PATH HOME="$home" lv2info urn:tapedeck-bandstack:bandstack-stereo | grep -q "$home/.lv2/bandstack.lv2/"
verdict $? "lv2info with no LV2_PATH reads bandstack-stereo from ~/.lv2"
sox -V1 -n -r 48000 -c 1 -t wav -e float -b 32 "$work/noise.wav" synth 0.1 pinknoise
env -u LV2_PATH HOME="$home" lv2apply -c mid_gain 6 -i "$work/noise.wav" -o "$work/out.wav" urn:tapedeck-bandstack:bandstack
verdict $? "lv2apply with no LV2_PATH runs the installed bandstack.lv2"

HOME=$home bash "$install_script" "$build" "$work/system" >"$work/system.log" 2>&1
verdict $? "make install's script with a prefix outside the home folder"
bundles_in "$work/system/lib/lv2" "system install"
grep -qx "the LV2 plug-ins and their presets in $work/system/lib/lv2" "$work/system.log"
verdict $? "the system install says where the bundles went"
presets=$(LV2_PATH=$work/system/lib/lv2:/usr/lib/lv2 lv2info urn:tapedeck-bandstack:bandstack | grep -cE '^\s+(Low cut|Presence lift|Telephone band)$')
[ "$presets" = 3 ]
verdict $? "lv2info lists the three presets of the installed bandstack (found $presets)"
echo "$passed passed, $failed failed"
[ $failed = 0 ]
