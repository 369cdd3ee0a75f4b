#!/usr/bin/env bash
# bandstack.lv2 in lv2apply on a real file, against modhost render of the same input through the
# equalizer with the pin values the plug-in computes for the same controls: the same samples, bit
# for bit, for a table of settings (flat, each band boosted and cut, the ends of every range,
# controls beyond their range, another sample rate). The input is pink noise from sox as the
# player plays it, rendered by modhost to a float file, so that both equalizers hear the very same
# samples. The flat setting, lv2apply given no control at all, must match the equalizer with every
# pin at the module's default; every other setting must change the output, so no control is dead.
# Then the band switches and the bypass, and the stereo plug-in against the mono one and modhost.
# Usage: lv2apply-vs-modhost.sh MODHOST BANDSTACK_PINS WORK_FOLDER   (LV2_PATH leading to the bundles)
set -u
modhost=${1:?usage: lv2apply-vs-modhost.sh MODHOST BANDSTACK_PINS WORK_FOLDER}
pins=$2
work=$3
uri=urn:tapedeck-bandstack:bandstack
mkdir -p "$work"
cd "$work" || exit 1
passed=0
failed=0

# deck_patch RATE [EQUALIZER PINS...]: the player on noise-RATE.wav, alone or into the equalizer.
deck_patch() {
  local rate=$1
  shift
  printf 'sample_rate = %s\nblock_size = 256\nseconds = 1.5\n\n' "$rate"
  printf '[[module]]\nname = "deck"\nlibrary = "tapedeck"\n"Wave File in" = "noise-%s.wav"\nGate = 10\nRepeat = "Off"\n\n' "$rate"
  if [ "${1:-}" = eq ]; then
    shift
    printf '[[module]]\nname = "eq"\nlibrary = "bandstack"\nInput = "deck.Output L"\n'
    printf '%s\n' "$@"
    printf '\n[output]\nchannels = ["eq.Output"]\nformat = "float"\n'
  else
    printf '[output]\nchannels = ["deck.Output L"]\nformat = "float"\n'
  fi
}

samples() { sox -V1 "$1" -t f32 -; }

for rate in 44100 32000; do
  sox -V1 -n -r "$rate" -b 24 -c 1 "noise-$rate.wav" synth 1.5 pinknoise vol 0.5
  deck_patch "$rate" >"deck-$rate.toml"
  "$modhost" render "deck-$rate.toml" -o "in-$rate.wav" >/dev/null || { echo "modhost render of the input failed"; exit 1; }
  lv2apply -i "in-$rate.wav" -o "flat-lv2-$rate.wav" "$uri" || { echo "lv2apply failed"; exit 1; }
done

# check NAME RATE EXPECTED_WAV LV2_WAV: the two outputs hold the same samples.
check() {
  if cmp -s <(samples "$3") <(samples "$4"); then
    echo "$1 at $2 Hz: lv2apply and modhost agree"
    passed=$((passed + 1))
  else
    echo "$1 at $2 Hz: lv2apply and modhost differ"
    failed=$((failed + 1))
  fi
}

for rate in 44100 32000; do
  deck_patch "$rate" eq >"flat-$rate.toml"
  "$modhost" render "flat-$rate.toml" -o "flat-modhost-$rate.wav" >/dev/null
  check "flat (every pin at the module's default)" "$rate" "flat-modhost-$rate.wav" "flat-lv2-$rate.wav"
done

settings=(
  "low_cut=100 low_gain=12"
  "low_cut=100 low_gain=-12 low_slope=0.8"
  "midlo_cut=300 midlo_bw=0.3 midlo_gain=9"
  "midlo_cut=300 midlo_bw=0.3 midlo_gain=-9"
  "mid_cut=1000 mid_bw=0.1 mid_gain=6"
  "mid_cut=1000 mid_bw=0.1 mid_gain=-6"
  "midhi_cut=4000 midhi_gain=12"
  "midhi_cut=4000 midhi_bw=0.02 midhi_gain=-12"
  "hi_cut=8000 hi_slope=0.8 hi_gain=9"
  "hi_cut=8000 hi_gain=-9"
  "low_cut=20 midlo_cut=20 mid_cut=20 midhi_cut=20 hi_cut=20 low_gain=6 mid_gain=6 hi_gain=6"
  "low_cut=20000 midlo_cut=20000 mid_cut=20000 midhi_cut=20000 hi_cut=20000 low_gain=-6 midhi_gain=-6 hi_gain=-6"
  "low_slope=0.0001 hi_slope=0.999 low_gain=24 hi_gain=-24"
  "midlo_bw=0.0002 mid_bw=0.0002 midhi_bw=0.0002 midlo_gain=24 mid_gain=-24 midhi_gain=24"
  "low_cut=5 hi_cut=50000 low_slope=0 mid_bw=0 mid_gain=40 hi_gain=-40"
)
case=0
for setting in "${settings[@]}"; do
  for rate in 44100 32000; do
    case=$((case + 1))
    controls=()
    for pair in $setting; do controls+=(-c "${pair%%=*}" "${pair#*=}"); done
    mapfile -t lines < <("$pins" $setting)
    deck_patch "$rate" eq "${lines[@]}" >"case$case.toml"
    "$modhost" render "case$case.toml" -o "case$case-modhost.wav" >/dev/null
    lv2apply "${controls[@]}" -i "in-$rate.wav" -o "case$case-lv2.wav" "$uri"
    check "$setting" "$rate" "case$case-modhost.wav" "case$case-lv2.wav"
    if cmp -s <(samples "case$case-lv2.wav") <(samples "flat-lv2-$rate.wav"); then
      echo "$setting at $rate Hz: the output is the flat one: a control had no effect"
      failed=$((failed + 1))
    fi
  done
done
# A band switched off is the module's own flat band: the same samples as its gain at 0 dB, whatever
# the gain control says; the bypass switched off gives the input itself.
for band in low midlo mid midhi hi; do
  mapfile -t lines < <("$pins" "${band}_cut=2000" "${band}_gain=0")
  deck_patch 44100 eq "${lines[@]}" >"$band-flat.toml"
  "$modhost" render "$band-flat.toml" -o "$band-flat-modhost.wav" >/dev/null
  lv2apply -c "${band}_cut" 2000 -c "${band}_gain" 12 -c "${band}_on" 0 -i in-44100.wav -o "$band-off-lv2.wav" "$uri"
  check "${band}_on=0 ${band}_gain=12" 44100 "$band-flat-modhost.wav" "$band-off-lv2.wav"
done
lv2apply -c enabled 0 -c mid_gain 12 -i in-44100.wav -o bypassed-lv2.wav "$uri"
check "enabled=0 mid_gain=12 (the input)" 44100 in-44100.wav bypassed-lv2.wav

# The stereo plug-in on a stereo file, noise on the left and a tone on the right: the same samples as modhost gives
# with two equalizers of the same pins, and each channel as the mono plug-in renders it alone.
sox -V1 -n -r 44100 -b 24 -c 2 noise-stereo.wav synth 1.5 pinknoise sine 440 vol 0.5
# stereo_patch CHANNELS [EQUALIZER PINS...]: the player on noise-stereo.wav, alone or into two equalizers.
stereo_patch() {
  local channels=$1
  shift
  printf 'sample_rate = 44100\nblock_size = 256\nseconds = 1.5\n\n'
  printf '[[module]]\nname = "deck"\nlibrary = "tapedeck"\n"Wave File in" = "noise-stereo.wav"\nGate = 10\nRepeat = "Off"\n\n'
  for side in L R; do
    [ $# = 0 ] && break
    printf '[[module]]\nname = "eq%s"\nlibrary = "bandstack"\nInput = "deck.Output %s"\n' $side $side
    printf '%s\n' "$@"
    printf '\n'
  done
  printf '[output]\nchannels = [%s]\nformat = "float"\n' "$channels"
}
stereo_patch '"deck.Output L", "deck.Output R"' >stereo-in.toml
stereo_patch '"deck.Output L"' >left-in.toml
stereo_patch '"deck.Output R"' >right-in.toml
for side in stereo left right; do "$modhost" render "$side-in.toml" -o "$side-in.wav" >/dev/null; done
channel() { sox -V1 "$1" -t f32 - remix "$2"; }
stereo_settings=("mid_cut=1000 mid_bw=0.1 mid_gain=6 hi_gain=-9" "low_cut=200 low_gain=12 midhi_gain=-12" "hi_cut=3000 hi_gain=9 hi_on=0")
for setting in "${stereo_settings[@]}"; do
  controls=()
  for pair in $setting; do controls+=(-c "${pair%%=*}" "${pair#*=}"); done
  lv2apply "${controls[@]}" -i stereo-in.wav -o stereo-lv2.wav "$uri-stereo"
  mapfile -t lines < <("$pins" ${setting/hi_gain=9 hi_on=0/hi_gain=0})
  stereo_patch '"eqL.Output", "eqR.Output"' "${lines[@]}" >stereo-eq.toml
  "$modhost" render stereo-eq.toml -o stereo-modhost.wav >/dev/null
  check "$setting, stereo" 44100 stereo-modhost.wav stereo-lv2.wav
  lv2apply "${controls[@]}" -i left-in.wav -o left-lv2.wav "$uri"
  lv2apply "${controls[@]}" -i right-in.wav -o right-lv2.wav "$uri"
  if cmp -s <(channel stereo-lv2.wav 1) <(samples left-lv2.wav) && cmp -s <(channel stereo-lv2.wav 2) <(samples right-lv2.wav); then
    echo "$setting, stereo: each channel as the mono plug-in renders it"
    passed=$((passed + 1))
  else
    echo "$setting, stereo: the channels differ from the mono plug-in's renders"
    failed=$((failed + 1))
  fi
done

echo "$passed passed, $failed failed"
[ $failed = 0 ]
