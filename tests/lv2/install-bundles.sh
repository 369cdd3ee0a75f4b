#!/usr/bin/env bash
# cmake --install of the build into a fresh prefix: PREFIX/lib/lv2 holds both bundles, each with
# exactly its manifest, its description and its library, and LV2 hosts find and run them there.
# Usage: install-bundles.sh BUILD_FOLDER WORK_FOLDER
set -u
build=${1:?usage: install-bundles.sh BUILD_FOLDER WORK_FOLDER}
work=$2
prefix=$work/prefix
rm -rf "$prefix"
mkdir -p "$work"
passed=0
failed=0
verdict() {  # verdict CONDITION_STATUS TEXT
  if [ "$1" = 0 ]; then echo "$2"; passed=$((passed + 1)); else echo "FAIL: $2"; failed=$((failed + 1)); fi
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
verdict $? "cmake --install into $prefix"
for name in tapedeck bandstack; do
  listed=$(cd "$prefix/lib/lv2/$name.lv2" 2>/dev/null && find . -type f | LC_ALL=C sort | tr '\n' ' ')
  presets=$([ $name = tapedeck ] && echo ./presets.ttl)
  [ "$listed" = "$(printf '%s\n' "./$name.so" "./$name.ttl" ./manifest.ttl $presets | LC_ALL=C sort | tr '\n' ' ')" ]
  verdict $? "$name.lv2 holds its manifest, its description and its library (found: $listed)"
done

export LV2_PATH=$prefix/lib/lv2:/usr/lib/lv2
[ "$(lv2ls | grep -c '^urn:tapedeck-bandstack:')" = 3 ]
verdict $? "lv2ls finds the three plug-ins in the installed bundles"
sox -V1 -n -r 48000 -c 1 -t wav -e float -b 32 "$work/noise.wav" synth 0.1 pinknoise
lv2apply -c mid_gain 6 -i "$work/noise.wav" -o "$work/out.wav" urn:tapedeck-bandstack:bandstack
verdict $? "lv2apply runs the installed bandstack.lv2"
echo "$passed passed, $failed failed"
[ $failed = 0 ]
