#!/usr/bin/env python3
"""Writes modhost's bash completion from the built program's own help: its subcommands, each
one's options, the choices an option lists, and for values and positionals what they name (patch
files end in .toml, folders for DIR, module names or libraries for a library).

    bash_completion.py MODHOST OUT
"""
import shlex
import sys

import help_text

TEMPLATE = r'''# bash completion for modhost, written from its own --help when it was built.
_modhost() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} sub="" word
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case $word in -*) ;; *) sub=$word; break ;; esac
  done
  local options=%(top_options)s values="" positional=""
  case $sub in
%(subcommand_cases)s
  esac
  if [ -z "$sub" ] && [[ $cur != -* ]]; then
    COMPREPLY=($(compgen -W %(subcommands)s -- "$cur"))
    return
  fi
  local kind=""
  for word in $values; do
    [ "${word%%=*}" = "$prev" ] && kind=${word#*=}
  done
  if [ -z "$kind" ] && [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  [ -n "$kind" ] || kind=$positional
  _modhost_complete "$kind"
}
# _modhost_complete KIND: patch (a .toml file), library (a module name or a library file), dir, file,
# choices:A,B,C, or nothing to suggest.
_modhost_complete() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  case $1 in
    patch) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -X '!*.toml' -- "$cur") $(compgen -d -- "$cur")) ;;
    library) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -W "tapedeck bandstack" -- "$cur") $(compgen -f -X '!*.so' -- "$cur") $(compgen -d -- "$cur")) ;;
    dir) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")) ;;
    file) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur")) ;;
    choices:*) local list=${1#choices:}; COMPREPLY=($(compgen -W "${list//,/ }" -- "$cur")) ;;
    *) COMPREPLY=() ;;
  esac
}
complete -F _modhost modhost
'''


def value_kind(entry):
    if entry.choices():
        return 'choices:' + ','.join(entry.choices())
    kind = entry.value_kind()
    if kind == 'DIR':
        return 'dir'
    if kind == 'TEXT':
        return 'file'
    return 'none'


def positional_kind(helped):
    names = [p.name.split()[0] for p in helped.positionals()]
    if 'patch' in names:
        return 'patch'
    if 'library' in names:
        return 'library'
    return 'none'


def script(top, subcommands):
    def options_of(helped):
        return ' '.join(f for entry in helped.options() for f in entry.flags())

    cases = []
    for name, helped in subcommands.items():
        values = ' '.join(f'{flag}={value_kind(entry)}' for entry in helped.options() if entry.takes_value()
                          for flag in entry.flags())
        cases.append(f'    {shlex.quote(name)}) options={shlex.quote(options_of(helped))} '
                     f'values={shlex.quote(values)} positional={positional_kind(helped)} ;;')
    return TEMPLATE % {'top_options': shlex.quote(options_of(top)),
                       'subcommands': shlex.quote(' '.join(subcommands)),
                       'subcommand_cases': '\n'.join(cases)}


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    program, target = argv
    top, subcommands = help_text.read(program)
    with open(target, 'w') as f:
        f.write(script(top, subcommands))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
