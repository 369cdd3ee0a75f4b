#!/usr/bin/env bash
# Everything `make bench` runs after the optimised native build (build/bench): the win32 build of
# the self-timed benchmark and modhost, the signals and files, then one process per area with its
# peer in the same run, callgrind counts, the scale renders, and one table in out/bench.md and
# out/bench.json. Raw results and logs stay in out/bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
native=build/bench
win32=build/bench-win32
raw=out/bench
data=$native/bench-data
mkdir -p "$raw" "$data"
rm -f "$raw"/*.json "$raw"/*.jsonl "$raw"/lv2bench.txt

step() { echo "== $*"; }

step "win32 build of bench_modules and modhost"
cmake --preset win32 -B "$win32" -DMODULES_BUILD_TESTS=OFF >"$raw/build-win32.log" 2>&1
cmake --build "$win32" -j "$jobs" --target bench_modules modhost >>"$raw/build-win32.log" 2>&1
export WINEPREFIX="$PWD/$win32/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || wineboot -i </dev/null >/dev/null 2>&1
# One wine server for the whole run, and wine's own services started by a first process here, on
# no core in particular: otherwise the first measured wine process after a pause starts them, and
# they compete with it for its core.
wineserver -k 2>/dev/null || true  # one left by an interrupted run
wineserver -p
trap 'wineserver -k' EXIT
wine "$win32/bin/bench_modules.exe" sizes >/dev/null

step "signals: pink and white noise, 60 s stereo files at 16 and 24 bits, a 1 GiB file"
for signal in pink white; do
  python3 bench/table.py signal $signal "$data/$signal.f32"
done
sox -V1 -n -r 44100 -c 1 -t f32 "$data/pink-short.f32" synth 2 pinknoise vol 0.1
sox -V1 -n -r 44100 -c 2 -b 16 "$data/stereo16.wav" synth 60 whitenoise vol 0.5
sox -V1 -n -r 44100 -c 2 -b 24 "$data/stereo24.wav" synth 60 whitenoise vol 0.5
python3 bench/long_wave.py "$data/stereo16.wav" "$data/long16.wav" $((1 << 30))

# Every timed process below runs on one core.
cpu=${BENCH_CPU:-$(($(nproc) - 1))}

# Google Benchmark, one process per area, each beside its peer.
for area in equalizer player wave_reader sampler_voices; do
  step "bench_$area"
  (cd "$native/bench" && taskset -c "$cpu" "../bin/bench_$area" --benchmark_out="$PWD/../../../$raw/gbench-$area.json" \
    --benchmark_out_format=json) >"$raw/gbench-$area.log" 2>&1
done

# The self-timed passes: natively, then the DLLs under wine, on the same files; under the command
# prefix `pin` where it is set.
pin=()
modules() {  # FLAVOUR ARGS...: one JSON line into modules.jsonl
  local flavour=$1
  shift
  if [ "$flavour" = linux ]; then
    "${pin[@]}" "$native/bin/bench_modules" "$@" >>"$raw/modules.jsonl"
  else
    "${pin[@]}" wine "$win32/bin/bench_modules.exe" "$@" >>"$raw/modules.jsonl"
  fi
}

# The equalizer through its exports in both builds, 64 of them in turn, its kernel alone, the
# five-biquad loop, and sox's chain on pink and white noise: all on one core, the whole sequence
# three times so that a change in the machine's load falls on all of them alike; each figure is
# the median of its rounds from all three.
pin=(taskset -c "$cpu")
for pass in 1 2 3; do
  for flavour in linux win32; do
    step "equalizer, $flavour, on CPU $cpu ($pass of 3)"
    at=""
    [ "$flavour" = win32 ] && at="Z:"
    for signal in pink white; do
      modules "$flavour" equalizer "$at$PWD/$data/$signal.f32" --repetitions 5
    done
    modules "$flavour" equalizer "$at$PWD/$data/pink.f32" --instances 64 --frames 220500 --repetitions 3
    for w in chain biquads; do
      modules "$flavour" "$w" "$at$PWD/$data/pink.f32" --repetitions 5
    done
  done
  step "sox's chain on pink and white noise, on CPU $cpu ($pass of 3)"
  for signal in pink white; do
    python3 bench/table.py sox $signal "$data/$signal.f32" 5 "${pin[@]}" >>"$raw/sox.jsonl"
  done
done

# The player in both builds beside libsndfile's reads in four sizes (the table takes the fastest at
# its median as the peer), beside libsndfile reading backward as reverse play does, and beside the
# player's own window reads alone, the same way: on one core, the whole sequence three times.
sndfile_reads="256 1024 4096 16384"
for pass in 1 2 3; do
  for bits in 16 24; do
    step "player, $bits-bit, on CPU $cpu ($pass of 3)"
    for flavour in linux win32; do
      at=""
      [ "$flavour" = win32 ] && at="Z:"
      for run in "0.5 fwd" "0.5 rev" "0.625 fwd" "0.5 fwd 0.1"; do
        # shellcheck disable=SC2086
        modules "$flavour" player "$at$PWD/$data/stereo$bits.wav" $run --repetitions 3
      done
      for direction in fwd rev; do
        modules "$flavour" reads "$at$PWD/$data/stereo$bits.wav" $direction --repetitions 3
      done
    done
    for reads in $sndfile_reads; do
      modules linux sndfile "$PWD/$data/stereo$bits.wav" "$reads" --repetitions 3
    done
    modules linux sndfile "$PWD/$data/stereo$bits.wav" 1023 rev --repetitions 3
  done
done
pin=()

for flavour in linux win32; do
  modules "$flavour" sizes
done

# Cold-ish: the long file's pages are written out and dropped from the page cache before each
# pass (dd's nocache), so every pass reads it from the disk, with the kernel's read-ahead.
step "cold streaming of a 1 GiB file"
for run in "player $PWD/$data/long16.wav 0.5 fwd" "sndfile $PWD/$data/long16.wav 4096"; do
  sync "$data/long16.wav"
  dd if="$data/long16.wav" iflag=nocache count=0 status=none
  # shellcheck disable=SC2086
  taskset -c "$cpu" "$native/bin/bench_modules" $run --repetitions 1 | sed 's/"workload": "/"cold": true, "workload": "/' \
    >>"$raw/modules.jsonl"
done
rm -f "$data/long16.wav"

# Instructions per sample, free of the machine's noise: callgrind over the passes only, and over
# whole sox runs with and without the chain (their difference is the chain's).
step "callgrind"
callgrind() {  # NAME ARGS...: the passes' instruction count into callgrind.jsonl
  local name=$1 out
  shift
  out="$raw/callgrind-$name.out"
  valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measuredPass*' --callgrind-out-file="$out" \
    "$native/bin/bench_modules" "$@" --repetitions 1 >"$raw/callgrind-$name.json" 2>"$raw/callgrind-$name.log"
  python3 bench/table.py callgrind "$name" "$out" "$raw/callgrind-$name.json" >>"$raw/callgrind.jsonl"
}
short="$PWD/$data/pink-short.f32"
callgrind equalizer equalizer "$short"
callgrind chain chain "$short"
callgrind biquads biquads "$short"
for bits in 16 24; do
  file="$PWD/$data/stereo$bits.wav"
  callgrind "player$bits-0.5-fwd" player "$file" 0.5 fwd --frames 441000
  callgrind "player$bits-0.5-rev" player "$file" 0.5 rev --frames 441000
  callgrind "player$bits-0.625-fwd" player "$file" 0.625 fwd --frames 441000
  callgrind "player$bits-0.5-fwd-0.1" player "$file" 0.5 fwd 0.1 --frames 441000
  callgrind "reads$bits-fwd" reads "$file" fwd --frames 441000
  for reads in $sndfile_reads; do
    callgrind "sndfile$bits-$reads" sndfile "$file" "$reads" --frames 441000
  done
done
sox_chain=$(python3 bench/table.py sox-effects)
for run in copy chain; do
  effects=""
  [ $run = chain ] && effects=$sox_chain
  # shellcheck disable=SC2086
  valgrind --tool=callgrind --callgrind-out-file="$raw/callgrind-sox-$run.out" \
    sox -V1 -D -t f32 -r 44100 -c 1 "$short" -t f32 /dev/null $effects 2>"$raw/callgrind-sox-$run.log"
done
python3 bench/table.py callgrind-sox "$raw/callgrind-sox-chain.out" "$raw/callgrind-sox-copy.out" \
  $(($(stat -c %s "$short") / 4)) >>"$raw/callgrind.jsonl"

# Scale: 64 players each into an equalizer, and 64 equalizers fed by one player, rendered by
# modhost natively and as shipped (modhost.exe and the DLLs under wine), on one core, three times.
python3 bench/table.py patches "$data"
for pass in 1 2 3; do
  step "scale renders, on CPU $cpu ($pass of 3)"
  for patch in scale-64-64 scale-eq-64; do
    python3 bench/table.py render $patch linux "$PWD/$data" taskset -c "$cpu" "$native/bin/modhost" \
      render {patch} -o {out} >>"$raw/render.jsonl"
    python3 bench/table.py render $patch win32 "$PWD/$data" taskset -c "$cpu" wine "$win32/bin/modhost.exe" \
      render Z:{patch} -o Z:{out} >>"$raw/render.jsonl"
  done
done

# Both LV2 plug-ins in lilv's lv2bench, at 48 kHz, on silence (it feeds every input zeros, and
# sets no file, so tapedeck.lv2 measures the adapter around a player with nothing to play).
step "lv2bench"
for uri in urn:tapedeck-bandstack:bandstack urn:tapedeck-bandstack:tapedeck; do
  for block in 64 256 1024; do
    LV2_PATH="$PWD/$native/lib/lv2:/usr/lib/lv2" lv2bench -f -b $block -n $((1 << 24)) $uri | grep -v '^#' \
      >>"$raw/lv2bench.txt"
  done
done

# Sixteen tapedeck.lv2 instances on one 10-minute file, from its image in memory and, the same
# plug-in built with the system's file interface, reading the disk as they play; on one core.
step "tapedeck.lv2, 16 instances on a 10-minute file, on CPU $cpu"
sox -V1 -n -r 44100 -c 2 -b 16 "$data/ten-minutes.wav" synth 600 whitenoise vol 0.5
for library in "$native/lib/lv2/tapedeck.lv2/tapedeck.so" "$native/bench-lib/tapedeck_streaming_lv2.so"; do
  taskset -c "$cpu" "$native/bin/bench_lv2_voices" "$library" "$data/ten-minutes.wav" >>"$raw/lv2voices.jsonl"
done
rm -f "$data/ten-minutes.wav"

step "table"
python3 bench/table.py table "$raw" out/bench.md out/bench.json
cat out/bench.md
