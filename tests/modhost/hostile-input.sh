#!/usr/bin/env bash
# modhost under hostile input, as a user runs it: for every case the exit status, the line on
# standard error, and what is on disk afterwards. Prints one table row per case and a closing
# "N passed, N failed" line; exits 1 when any case failed.
# Usage: tests/modhost/hostile-input.sh BIN_DIR [EMULATOR]
#   BIN_DIR holds modhost (or modhost.exe), the module libraries and the test modules;
#   EMULATOR runs a win32 program (the build's wine-run.sh).
set -u
bin=$(cd "$1" && pwd)
emulator=${2:+$(cd "$(dirname "$2")" && pwd)/$(basename "$2")}
if [ -n "$emulator" ]; then
  program=("$emulator" "$bin/modhost.exe")
  suffix=dll
else
  program=("$bin/modhost")
  suffix=so
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

passed=0
failed=0
rows=()

# check NAME STATUS REGEX DISK_CHECK -- ARGS...: runs modhost with ARGS (at most 60 s, within
# $memory KiB of address space when set), then expects the exit status, a first line on standard
# error matching REGEX (empty: none but the summary of a finished render), and DISK_CHECK (a
# shell command) to succeed.
memory=
summary='^[^ ]+: [0-9.]+ s, [0-9]+ channels?, peak '
check() {
  local name=$1 status=$2 regex=$3 disk=$4
  shift 5
  local got line verdict=ok
  (
    [ -z "$memory" ] || ulimit -v "$memory"
    exec timeout -k 5 60 "${program[@]}" "$@" >"$work/stdout" 2>"$work/stderr" </dev/null
  )
  got=$?
  # The summary of a finished render goes to standard error too; it is not a message.
  line=$(grep -v '^wine: ' "$work/stderr" | grep -Ev "$summary" | head -n 1 | tr -d '\r')
  if [ "$got" != "$status" ]; then
    verdict="FAILED: status $got"
  elif [ -z "$regex" ] && [ -n "$line" ]; then
    verdict="FAILED: unexpected message"
  elif [ -n "$regex" ] && ! grep -Eq -- "$regex" <<<"$line"; then
    verdict="FAILED: message"
  elif ! (eval "$disk"); then
    verdict="FAILED: on disk: $disk"
  fi
  record "$name" "$got" "$line" "$disk" "$verdict"
}

record() {
  if [ "$5" = ok ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  rows+=("$(printf '%-34s | %3s | %-.150s | %s | %s' "$1" "$2" "$3" "$4" "$5")")
}

# patch FILE [WAVE] [LINES...]: a patch that plays WAVE (default take.wav) for 0.1 s; further
# lines are added to the deck module.
patch() {
  local file=$1 wave=${2-take.wav}
  shift 2 2>/dev/null || shift $#
  {
    printf 'sample_rate = 44100\nseconds = 0.1\n[[module]]\nname = "deck"\nlibrary = "tapedeck"\n'
    printf '"Wave File in" = "%s"\nGate = 10\n' "$wave"
    for line in "$@"; do printf '%s\n' "$line"; done
    printf '[output]\nchannels = ["deck.Output L"]\n'
  } >"$file"
}

sum() { sha256sum "$1" | cut -d' ' -f1; }
no_output() { [ ! -e out.wav ] && ! ls -a | grep -q '\.partial$'; }

sox -V1 -R -n -r 44100 -b 16 -c 2 -e signed-integer take.wav synth 0.2 sine 440
take=$(sum take.wav)
patch good.toml

# 1. Outputs beyond 4 GiB: a day of float stereo is refused before anything is written.
sed -e 's/^seconds = 0.1/seconds = 86400/' -e 's/^channels = .*/channels = ["deck.Output L", "deck.Output R"]\nformat = "float"/' \
  good.toml >long.toml
check "output past 4 GiB" 2 'long.toml:2: seconds: 86400 seconds of 2 channels of float .* pass the 4 GiB' no_output -- \
  render long.toml -o out.wav

# 2. The output is never an input, by identity.
check "-o is the recording" 2 'good.toml:6: deck.Wave File in: the output .* is the file this pin reads' \
  '[ "$(sum take.wav)" = "$take" ]' -- render good.toml -o take.wav
cp good.toml kept.toml
check "-o is the patch" 2 'good.toml: output: the output .* is this patch file' 'cmp -s good.toml kept.toml' -- \
  render good.toml -o good.toml
cp good.toml song.wav
check "patch song.wav, default output" 2 'song.wav: output: the output .* is this patch file' 'cmp -s song.wav kept.toml' -- \
  render song.wav
ln take.wav linked.wav
check "-o a hard link of the recording" 2 'deck.Wave File in: the output .*linked.wav is the file this pin reads' \
  '[ "$(sum take.wav)" = "$take" ]' -- render good.toml -o linked.wav
cp "$bin/tapedeck.$suffix" own.$suffix
sed 's/^library = "tapedeck"/library = "own.'$suffix'"/' good.toml >ownlib.toml
check "-o the patch's library" 2 'deck.library: the output .* is this module.s library' \
  "cmp -s own.$suffix '$bin/tapedeck.$suffix'" -- render ownlib.toml -o own.$suffix

# 3. Only an absent path or a regular file is replaced.
mkdir folder.wav
check "output is a folder" 1 'folder.wav: is a folder; only a regular file is replaced' '[ -d folder.wav ]' -- \
  render good.toml -o folder.wav
mkfifo fifo.wav
check "output is a FIFO" 1 'fifo.wav: is not a regular file' '[ -p fifo.wav ]' -- render good.toml -o fifo.wav
echo target >target.txt
ln -s target.txt link.wav
if [ -z "$emulator" ]; then
  check "output is a symbolic link" 1 'link.wav: is a symbolic link; only a regular file is replaced' \
    '[ -L link.wav ] && [ "$(cat target.txt)" = target ]' -- render good.toml -o link.wav
else
  # wine shows a link of its host system as the file it leads to: the link is replaced, never
  # the file it leads to.
  check "output is a symbolic link" 0 '' '[ ! -L link.wav ] && [ -s link.wav ] && [ "$(cat target.txt)" = target ]' -- \
    render good.toml -o link.wav
fi
check "-o /dev/null" 1 '/dev/null: is not a regular file' '[ -c /dev/null ]' -- render good.toml -o /dev/null
check "missing output folder" 1 'nofolder/out.wav: the folder .*nofolder does not exist' \
  '[ ! -e nofolder ] && ! grep -q partial stderr' -- render good.toml -o nofolder/out.wav

# 4. Unique temporary names: a user's own out.wav.partial is left alone, and two renders to one
# output both complete with a whole file.
echo mine >out.wav.partial
check "user's out.wav.partial" 0 '' \
  '[ "$(cat out.wav.partial)" = mine ] && [ -s out.wav ] && [ "$(ls -a | grep -c partial)" = 1 ]' -- \
  render good.toml -o out.wav
rm -f out.wav out.wav.partial
sed "s/^seconds = 0.1/seconds = 300/" good.toml >long-take.toml
timeout 120 "${program[@]}" render long-take.toml -o same.wav >/dev/null 2>&1 &
first=$!
check "two renders to one output" 0 '' true -- render long-take.toml -o same.wav
wait $first
status=$?
if [ "$status" = 0 ] && [ "$(soxi -D same.wav)" = 300.000000 ] && ! ls -a | grep -q partial; then verdict=ok; else verdict=FAILED; fi
record "two renders to one output: first" "$status" "" "a whole 300 s same.wav, nothing else" "$verdict"


# 5. A WAVE file the player cannot use is refused in words, from the reader's own verdict.
echo "not a recording" >text.wav
: >empty.wav
mkdir folder-in.wav
sox -V1 -n -r 44100 -b 32 -e floating-point float.wav synth 0.1 sine 440
sox -V1 -n -r 44100 -b 8 -e unsigned-integer eight.wav synth 0.1 sine 440
sox -V1 -n -r 44100 -b 16 -c 3 three.wav synth 0.1 sine 440
printf 'RIFF\x24\x00\x00\x00WAVEdata\x04\x00\x00\x00\x00\x00\x00\x00fmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00' >chunks.wav
wave_case() {  # NAME WAVE REGEX
  patch case.toml "$2"
  check "$1" 2 "case.toml:6: deck.Wave File in: $3" no_output -- render case.toml -o out.wav
}
wave_case "WAVE: a text file" text.wav '"text.wav" is not a WAVE file'
wave_case "WAVE: a folder" folder-in.wav '"folder-in.wav" is a folder'
wave_case "WAVE: an empty file" empty.wav '"empty.wav" is not a WAVE file'
wave_case "WAVE: an empty name" "" 'the file name is empty'
wave_case "WAVE: /dev/zero" /dev/zero '"/dev/zero" is not a regular file'
wave_case "WAVE: the patch itself" case.toml '"case.toml" is not a WAVE file'
wave_case "WAVE: 32-bit float" float.wav '"float.wav" holds 32-bit float samples; the player takes 16- or 24-bit'
wave_case "WAVE: 8-bit" eight.wav '"eight.wav" holds 8-bit samples'
wave_case "WAVE: 3 channels" three.wav '"three.wav" has 3 channels'
wave_case "WAVE: data before fmt" chunks.wav '"chunks.wav" has a damaged chunk list'

# 6. A FIFO never hangs: as the WAVE file, the patch, or the library of info.
mkfifo fifo-in.wav fifo.toml fifo.$suffix
wave_case "WAVE: a FIFO" fifo-in.wav '"fifo-in.wav" is not a regular file'
check "patch: a FIFO" 2 'fifo.toml: cannot read the patch file, which is not a regular file' no_output -- render fifo.toml -o out.wav
check "info: a FIFO" 3 "fifo.$suffix is not a regular file" true -- info fifo.$suffix

# 7. Automation times far beyond any render.
patch case.toml take.wav 'Pitch = [[0, 5], [1e15, 7]]'
check "automation at 1e15 s" 2 'case.toml:8: deck.Pitch: an automation time must lie within the longest render, 86400 seconds, not 1e\+15' \
  no_output -- render case.toml -o out.wav

# 8. Memory within bounds: the patch file's size, the number of modules, their buffers.
check "patch: /dev/zero" 2 '/dev/zero: cannot read the patch file, which is not a regular file' no_output -- render /dev/zero -o out.wav
{ cat good.toml; head -c 9000000 /dev/zero | tr '\0' '#'; echo; } >huge.toml
check "patch: 9 MB" 2 'huge.toml: cannot read the patch file, which is larger than 8388608 bytes' no_output -- render huge.toml -o out.wav
many() {  # COUNT BLOCK: a patch of COUNT equalizers at block size BLOCK
  printf 'sample_rate = 44100\nblock_size = %s\nseconds = 0.1\n' "$2"
  for ((m = 0; m < $1; m++)); do printf '[[module]]\nname = "eq%s"\nlibrary = "bandstack"\n' "$m"; done
  printf '[output]\nchannels = ["eq0.Output"]\n'
}
many 2000 256 >many.toml
check "2000 modules" 2 'many.toml:[0-9]+: module: 2000 modules; a patch may have at most 1024' no_output -- \
  render many.toml -o out.wav
many 100 65536 >wide.toml
check "100 modules at block 65536" 2 'wide.toml:2: block_size: block_size 65536 for 100 modules passes .* may have 64' \
  no_output -- render wide.toml -o out.wav
# Within the limits, on a system with little memory: one line and a status of its own. Only the
# plain Linux build: wine and the sanitizers' allocator need more address space than is given.
if [ -z "$emulator" ] && ! grep -aq __asan_init "$bin/modhost"; then
  many 64 65536 >buffers.toml
  memory=200000
  check "out of memory" 4 '^modhost: out of memory$' no_output -- render buffers.toml -o out.wav
  memory=""
fi

# 9. A WAVE file whose name the ANSI code page spells, and one it cannot (Japanese in a Western
# code page): the module gets a name it can open.
for name in "tö.wav" "日本.wav"; do
  cp take.wav "$name"
  patch case.toml "$name"
  check "WAVE named $name" 0 '' '[ -s out.wav ] && ! grep -q -- "-inf" stderr' -- render case.toml -o out.wav
  rm -f out.wav
done

# 10. Samples that are not finite numbers: a test module that squares large inputs into infinity.
printf 'seconds = 0.1\n[[module]]\nname = "f"\nlibrary = "%s"\nIn = 1e22\n[output]\nchannels = ["f.Out"]\nformat = "float"\n' \
  "$bin/faulty_nan.$suffix" >nan.toml
check "infinite samples" 1 'out.wav: channel 1 \(f.Out\) holds a sample that is not a finite number .* at 0.000000 s; nothing written' \
  no_output -- render nan.toml -o out.wav
# The same through each level stage: a fixed gain, and the first pass of normalizing.
for level in "gain_db = -6" "normalize = -1.0"; do
  sed "s/^format = \"float\"\$/&\n$level/" nan.toml >nan-level.toml
  check "infinite samples, ${level% =*}" 1 \
    'out.wav: channel 1 \(f.Out\) holds a sample that is not a finite number .* at 0.000000 s; nothing written' \
    no_output -- render nan-level.toml -o out.wav
done

# 11. Interrupts remove the partial file: SIGINT, SIGTERM and SIGHUP end the Linux build as the
# signal does; under wine SIGINT arrives as the console's Ctrl+C, and the command ends itself
# with the status a shell gives a SIGINT (wine ends a process on SIGTERM and SIGHUP without
# telling it).
sed 's/^seconds = 0.1/seconds = 20000/' good.toml >endless.toml
if [ -z "$emulator" ]; then signals=(INT TERM HUP); else signals=(INT); fi
for signal in "${signals[@]}"; do
  # A background job of a script starts with SIGINT ignored; a user's command does not.
  env --default-signal=INT,TERM,HUP "${program[@]}" render endless.toml -o out.wav >/dev/null 2>"$work/stderr" &
  pid=$!
  for _ in $(seq 100); do ls -a | grep -q '\.partial$' && break; sleep 0.1; done
  sleep 0.5
  kill -s "$signal" "$pid"
  wait "$pid" 2>/dev/null
  status=$?
  line=$(grep -v '^wine: ' "$work/stderr" | grep -Ev "$summary" | head -n 1)
  if [ -z "$emulator" ]; then
    expected=$((128 + $(kill -l "$signal")))
    regex='^$'
  else
    expected=130
    regex='out.wav: interrupted; nothing written'
  fi
  if [ "$status" = "$expected" ] && grep -Eq "$regex" <<<"$line" && no_output; then verdict=ok; else verdict="FAILED: status $status"; fi
  record "SIG$signal during a render" "$status" "$line" no_output "$verdict"
  rm -f out.wav .out.wav.*.partial
done

# A normalized render keeps its first pass in a scratch file of the temporary folder: an
# interrupt removes that too.
if [ -z "$emulator" ]; then
  mkdir -p scratch
  sed 's/^channels = .*/&\nnormalize = -1.0/' endless.toml >normalized.toml
  TMPDIR="$work/scratch" env --default-signal=INT "${program[@]}" render normalized.toml -o out.wav >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do [ -n "$(ls scratch)" ] && break; sleep 0.1; done
  sleep 0.5
  kill -s INT "$pid"
  wait "$pid" 2>/dev/null
  status=$?
  if [ "$status" = 130 ] && no_output && [ -z "$(ls scratch)" ]; then verdict=ok; else verdict="FAILED: status $status, scratch: $(ls scratch)"; fi
  record "SIGINT during a normalized render" "$status" "" 'no_output && [ -z "$(ls scratch)" ]' "$verdict"
fi

# 12. A library path in a patch is taken from the patch's folder, wherever modhost starts.
mkdir -p sub/lib
cp "$bin/tapedeck.$suffix" sub/lib/
cp take.wav sub/
sed 's/^library = "tapedeck"/library = "lib\/tapedeck.'$suffix'"/' good.toml >sub/patch.toml
check "library relative to the patch" 0 '' '[ -s sub/out.wav ]' -- render sub/patch.toml -o sub/out.wav

# 13. More channels than a WAVE file holds.
{
  sed '/^channels/d' good.toml
  printf 'channels = ['
  for ((c = 0; c < 65537; c++)); do printf '"deck.Output L",'; done
  printf ']\n'
} >channels.toml
check "65537 channels" 2 'channels.toml:[0-9]+: output.channels: 65537 channels; a WAVE file holds at most 1024' no_output -- \
  render channels.toml -o out.wav

# 15. Messages that name the right cause.
mkdir folder.toml
check "patch: a folder" 2 'folder.toml: cannot read the patch file, which is a folder' no_output -- render folder.toml -o out.wav
patch case.toml take.wav "Direction = \"$(head -c 5000000 /dev/zero | tr '\0' 'x')\""
check "a 5 MB choice" 2 '^modhost: case.toml:8: deck.Direction: no choice "x{60}\.\.\." \(5000000 bytes\); the choices are Fwd, Rev$' \
  no_output -- render case.toml -o out.wav

# 16. validate --files walks the folders within the folder.
mkdir -p recordings/a/b
cp take.wav recordings/a/one.wav
cp float.wav recordings/a/b/two.wav
echo text >recordings/three.txt
check "validate --files of folders" 0 '' 'grep -q "the 3 files of recordings and its folders" stdout' -- \
  validate "$bin/tapedeck.$suffix" --strictness 1 --files recordings
mkdir nothing
check "validate --files, no files" 1 '' 'grep -q "holds no file" stdout' -- \
  validate "$bin/tapedeck.$suffix" --strictness 1 --files nothing

# 17. Values of the patch language pushed to their ends: a repeating list that would lay out
# millions of points, values past what a pin holds, and overrides of nothing.
sed 's/^seconds = 0.1/seconds = 3000/' good.toml >dense.toml
sed -i 's/^Gate = 10$/&\nPitch = { points = [[0, 5]], repeat_every = 1e-4 }/' dense.toml
check "a repeat every 0.1 ms for 3000 s" 2 'dense.toml:8: deck.Pitch: repeat_every = 0.0001 lays out more than 4194304 points' \
  no_output -- render dense.toml -o out.wav
patch case.toml take.wav 'Pitch = "1e308 st"' 'Rewind = 1e40'
check "1e308 semitones" 0 'case.toml:9: deck.Rewind: 1e\+40 V lies outside the range the pin acts on: a pin holds at most' \
  '[ -s out.wav ] && grep -q "deck.Pitch: \"1e308 st\" lies outside" stderr' -- render case.toml -o out.wav
rm -f out.wav
patch case.toml take.wav 'Pitch = "1e309 st"'
check "semitones past a double" 2 'case.toml:8: deck.Pitch: a signal pin takes volts, .* not "1e309 st"' no_output -- \
  render case.toml -o out.wav
check "--set of a dotted module" 2 'good.toml: --set a.b.c: no module "a" in the patch' no_output -- \
  render good.toml --set a.b.c=1 -o out.wav
check "--set without a value" 2 'good.toml: --set deck.Gate: a signal pin takes volts' no_output -- \
  render good.toml --set deck.Gate= -o out.wav

printf '%s\n' "${rows[@]}"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
