#!/usr/bin/env bash
# `make install` and `make uninstall` (their scripts) as a user with a fresh home folder meets them,
# into the default prefix ~/.local and into one outside the home folder:
# - the install says where things went, in a few lines;
# - the man page is there and `man modhost` finds it through PATH, with every subcommand and
#   option that the help lists; bash completion loads the way bash-completion finds it and
#   completes subcommands, options, choices, module names and .toml files;
# - the installed quick-start's own commands work as written, and its HTML guides' in-page links
#   land;
# - uninstall removes exactly what the install put there, also after an install over an earlier
#   one, and leaves a user's own files and folders beside them.
# Usage: make-install-test.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
tests=$(cd "$(dirname "$0")/.." && pwd)
source "$tests/cases.sh"
python=/usr/bin/python3
home=$cases_work/home
prefix=$home/.local
docs=$prefix/share/doc/tapedeck-bandstack
mkdir -p "$home/.local/share/doc" "$home/.lv2/someone-else.lv2"
echo mine >"$home/.local/share/doc/notes.txt"
echo 'pcm.!default { type null }' >"$home/.asoundrc"  # no sound card: play on ALSA's null device
echo "@prefix lv2: <http://lv2plug.in/ns/lv2core#> ." >"$home/.lv2/someone-else.lv2/manifest.ttl"
# What lies in a folder; the settings the audio libraries keep in ~/.config are not the install's.
listing() { (cd "$1" && find . ! -path './.config*' | LC_ALL=C sort); }
before=$(listing "$home")
user() { env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" "$@"; }

expect 0 - user bash "$scripts/install.sh" "$build" "$prefix"
expect_stdout "^installed modhost in $prefix/bin"
expect_stdout "^the man page in $prefix/share/man/man1, bash completion in $prefix/share/bash-completion/completions$"
lines=$(wc -l <"$cases_out")
expect 0 - test "$lines" -le 8

# The man page, found as `man` finds pages: through the folders on PATH.
expect 0 - user man -w modhost
expect_stdout "^$prefix/share/man/man1/modhost\.1$"
expect 0 - env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" MANWIDTH=200 man modhost
expect_stdout '^SYNOPSIS'
man_text=$(cat "$cases_out")
help_words=$(for sub in "" $(user modhost --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z]*\) .*/\1/p'); do
               echo "MODHOST ${sub^^}"
               user modhost $sub --help | sed -n '/^Options:/,/^$/s/^  \(-[^ ]*\).*/\1/p' | tr ',' '\n'
             done | sed '/^MODHOST $/d')
missing=$(while read -r word; do grep -qF -- "$word" <<<"$man_text" || echo "$word"; done <<<"$help_words")
expect 0 - test "$(wc -l <<<"$help_words")" -gt 20
expect 0 - test -z "$missing"
[ -z "$missing" ] || echo "the man page lacks: $missing"

# Bash completion, loaded on demand by bash-completion from the user's data folder.
mkdir -p "$cases_work/patches/sub"
touch "$cases_work/patches/one.toml" "$cases_work/patches/two.toml" "$cases_work/patches/render.wav"
# complete_words WORDS...: what completing the last word offers, sorted, one line.
complete_words() {
  (cd "$cases_work/patches" && env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" bash -c '
     source /usr/share/bash-completion/bash_completion
     __load_completion modhost || exit 3
     COMP_WORDS=("$0" "$@"); COMP_CWORD=$#; COMP_LINE="$0 $*"; COMP_POINT=${#COMP_LINE}
     _modhost modhost "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
     printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " "' modhost "$@")
}
# A table: the words typed, then what must be offered.
while IFS='|' read -r typed offered; do
  read -ra words <<<"$typed"
  [ "${typed: -1}" = " " ] && words+=("")
  got=$(complete_words "${words[@]}")
  expect 0 - test "$got" = "$offered"
  [ "$got" = "$offered" ] || echo "FAIL: completing 'modhost $typed' offers '$got', not '$offered'"
done <<'TABLE'
re|render response 
render |one.toml sub two.toml 
play o|one.toml 
render --q|--quiet 
info --format |markdown text 
info t|tapedeck 
validate --module-path s|sub 
TABLE

# The installed quick-start, as written.
"$python" "$tests/quickstart-commands.py" "$docs/QUICKSTART.md" >"$cases_work/quickstart.sh"
mkdir -p "$cases_work/typed"
# A fresh account's environment; a sanitizer build keeps the options its test gives it.
as_typed() {
  (cd "$cases_work/typed" && env -i ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} PATH=/usr/bin:/bin HOME="$home" \
     bash -e "$cases_work/quickstart.sh")
}
expect 0 '^demo\.wav: 12\.00 s, 2 channels' as_typed
expect 0 - test -s "$cases_work/typed/demo.wav" -a -s "$cases_work/typed/eq.svg"
links_land() {  # links_land PAGE...: every in-page link of the pages lands
  "$python" -c "
import importlib.util, sys
found = importlib.util.spec_from_file_location('check', '$tests/docs/check-html.py')
check = importlib.util.module_from_spec(found); found.loader.exec_module(check)
problems = [p for page in sys.argv[1:] for p in check.link_problems(page, open(page).read())]
sys.exit('\n'.join(problems) if problems else 0)" "$@"
}
expect 0 - links_land "$docs/tapedeck.html" "$docs/bandstack.html"

# An install over an earlier one, then uninstall: the home folder as it was.
expect 0 - user bash "$scripts/install.sh" "$build" "$prefix"
expect 0 - user bash "$scripts/uninstall.sh" "$prefix"
expect_stdout '^removed [0-9]+ files and [0-9]+ folders of tapedeck-bandstack'
home_as_before() { diff <(echo "$before") <(listing "$home") >&2; }
expect 0 - home_as_before
expect 1 'nothing of tapedeck-bandstack is installed' user bash "$scripts/uninstall.sh" "$prefix"

# A prefix outside the home folder, made by the install: uninstall takes it away whole.
system=$cases_work/system
expect 0 - user bash "$scripts/install.sh" "$build" "$system"
expect_stdout "^the LV2 plug-ins and their presets in $system/lib/lv2$"
expect 0 - test -f "$system/share/man/man1/modhost.1" -a -f "$system/share/bash-completion/completions/modhost"
expect 0 - user bash "$scripts/uninstall.sh" "$system"
expect 0 - test ! -e "$system"
expect 0 - home_as_before

finish_cases
